// MappedBench: a bench in a BenchFile as this process sees it: its ports on its clock, and its lock.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>
#include <memory>
#include <string>

#include "driver/sim/BenchClock.h"
#include "driver/sim/BenchFile.h"
#include "sim/SimBench.h"

class MappedBench {
public:
    explicit MappedBench(std::unique_ptr<BenchFile> file);

    // The demo bench's power-on in a new layout, at the crystal error `ppm` (BenchFile::PowerOn).
    static void powerOn(BenchLayout& layout, double ppm);

    // Holds the bench against every other thread and program, taking it over from a holder that
    // died, whose sequence stays where it broke off as on a real port; a power-on it had begun is
    // finished. Waits at most `wait` for a holder that lives: a program stopped in the middle of a
    // sequence (Ctrl+Z, a debugger) must not freeze every other one. False, with the reason in `error`
    // (ETIMEDOUT for a holder that kept it), when the lock cannot be had.
    //
    // A lock whose word names a thread that no longer exists, yet was never freed at its death (a copy
    // of a held bench put back, a word written over), is waited for as long as the longest wait of all;
    // held by that thread still, it is broken for good: ENOTRECOVERABLE, the bench condemned, and its
    // check due at once.
    bool lock(int& error, std::chrono::milliseconds wait)
    {
        error = pthread_mutex_trylock(&file_->layout().lock);
        if (error == EBUSY) [[unlikely]]
            error = lockWithin(wait);
        return error == 0 || takeOver(error, wait);
    }
    void unlock() { pthread_mutex_unlock(&file_->layout().lock); }

    // The ports and modules; their accesses and the time are for a holder of the bench.
    SimBench& bench() { return bench_; }
    double ppm() const { return file_->layout().ppm; }
    // Holding the bench: powers it off and on, every module counting from 0 at the crystal error `ppm`.
    void powerCycle(double ppm);

    // The time between two checks, on checkClockNs.
    static constexpr std::int64_t CheckPeriodNs = std::chrono::nanoseconds(std::chrono::seconds(1)).count();
    // Whether the bench is due to be checked at `nowNs` on checkClockNs: once a second, since the file
    // at the path may be removed, replaced or damaged under this program.
    bool checkDue(std::int64_t nowNs) const { return nowNs >= nextCheckNs_; }
    // The coarse monotonic clock, a few nanoseconds a read, for the checks.
    static std::int64_t checkClockNs()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }
    // How this bench is no longer the one to count on ("was removed", "was damaged (...)"), empty
    // while it is; the next check falls due a second after `nowNs`. Its content is looked at holding
    // it, unless another program holds it now. For a thread that holds nothing.
    std::string lost(std::int64_t nowNs);
    // The thread that holds the lock now, by the id in its word; 0 for none.
    pid_t holder() const;
    // The file, for BenchFile::open to make anew when it is condemned.
    const BenchFile& file() const { return *file_; }

private:
    int lockWithin(std::chrono::milliseconds wait);
    // After a lock whose holder died: makes the bench consistent again. A lock that fails otherwise,
    // as a damaged or a broken one does, makes the bench's check due at once.
    bool takeOver(int& error, std::chrono::milliseconds waited);
    // The thread named in the lock's word while no such thread exists and its death did not free the
    // lock, else 0.
    pid_t goneHolder() const;
    // The rest of the longest wait for a holder that no longer exists: ENOTRECOVERABLE, the bench
    // condemned, where the same one holds the lock at its end.
    int outwait(pid_t gone, std::chrono::milliseconds waited);
    void checkAtOnce() { nextCheckNs_ = std::numeric_limits<std::int64_t>::min(); }

    std::unique_ptr<BenchFile> file_;
    BenchClock clock_;
    SimBench bench_;
    std::int64_t nextCheckNs_;
};
