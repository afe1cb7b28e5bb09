// BenchHold: the mapped bench held against every other thread and simulated program, for one access or
// from the outermost begin of an action's bus sequences to its end, as the Linux library claims its
// port; and the lines on standard error when another program keeps it or its lock fails.
#pragma once

#include <utility>

#include "driver/sim/BenchPlacement.h"
#include "port/PortWait.h"

class BenchHold {
public:
    explicit BenchHold(const BenchPlacement& placement) : placement_(placement) {}
    BenchHold(const BenchHold&) = delete;
    BenchHold& operator=(const BenchHold&) = delete;

    // The bracket of one action's bus sequences on this thread. Brackets nest: only the outermost takes
    // the bench. False when it could not be had within the wait; a bench that is not mapped (a test's
    // own, or none) needs no hold.
    bool begin(PortWait wait)
    {
        if (openBrackets_++ == 0 && placement_.mapped())
            holding_ = take(*placement_.mapped(), wait);
        return !placement_.mapped() || holding_;
    }
    void end()
    {
        if (openBrackets_ == 0 || --openBrackets_ > 0)
            return;
        if (std::exchange(holding_, false) && placement_.mapped())
            placement_.mapped()->unlock();
    }
    bool inBracket() const { return openBrackets_ > 0; }

    // The bench held over one access: by this thread's bracket, else for the access alone. Tells
    // whether the access may touch the bench: not when its lock failed.
    class Access {
    public:
        explicit Access(BenchHold& hold)
        {
            MappedBench* mapped = hold.placement_.mapped();
            if (hold.inBracket() || !mapped)
                held_ = !mapped || holding_;
            else if ((held_ = hold.take(*mapped, PortWait::Brief)))
                taken_ = mapped;
        }
        ~Access()
        {
            if (taken_)
                taken_->unlock();
        }
        Access(const Access&) = delete;
        Access& operator=(const Access&) = delete;

        explicit operator bool() const { return held_; }

    private:
        MappedBench* taken_ = nullptr;
        bool held_ = false;
    };

    // Another program kept the bench beyond the wait when it was last asked for.
    bool keptByAnother() const { return kept_; }
    // The bench's lock fails otherwise, as a damaged one does.
    bool lockFails() const { return lockFailed_; }
    // The last take found the lock broken for good (MappedBench::lock): the bench is to be made anew.
    bool foundBroken() const { return broken_; }
    // The bench was given up for another: what was said of the one before no longer stands.
    void forget() { kept_ = lockFailed_ = broken_ = false; }

private:
    // Locks the mapped bench, waiting for another simulated program as PortWait's table says; a lock
    // that fails or waits too long is said once.
    bool take(MappedBench& mapped, PortWait wait)
    {
        int error = 0;
        if (mapped.lock(error, patienceOf(wait).lock)) [[likely]] {
            if (kept_) [[unlikely]]
                tellOfRelease();
            return true;
        }
        noteLockFailure(error);
        return false;
    }
    [[gnu::cold]] void noteLockFailure(int error);
    [[gnu::cold]] void tellOfRelease();

    const BenchPlacement& placement_;
    bool kept_ = false;
    bool lockFailed_ = false;
    bool broken_ = false;
    // This thread's open brackets, and whether it holds the mapped bench for them. The programs link the
    // library at start, so the cheap model of thread-local storage serves.
    __attribute__((tls_model("initial-exec"))) static inline thread_local int openBrackets_ = 0;
    __attribute__((tls_model("initial-exec"))) static inline thread_local bool holding_ = false;
};
