// MappedBench: the lock is the bench's robust mutex; a power-on marks itself, so that one broken off
// by its program's death is finished by the next holder rather than left half done.
#include "driver/sim/MappedBench.h"

#include <linux/futex.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <string>

#include "port/PortWait.h"

namespace {
// No program of ours holds the bench longer than it waits for another at the most.
constexpr std::chrono::milliseconds LongestWait = patienceOf(PortWait::Patient).lock;

// The word of the C library's robust lock: the holder's thread id, with the kernel's mark of a holder
// that died (the next taker gets EOWNERDEAD then).
unsigned lockWord(pthread_mutex_t& lock)
{
    return static_cast<unsigned>(std::atomic_ref<int>(lock.__data.__lock).load());
}

// A thread that is there for kill but has ended all the same: a process not yet reaped by its parent.
bool hasEnded(pid_t thread)
{
    std::ifstream stat("/proc/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t name = line.rfind(')'); // the name in parentheses may hold anything
    const char state = name != std::string::npos && name + 2 < line.size() ? line[name + 2] : '?';
    return state == 'Z' || state == 'X';
}
} // namespace

MappedBench::MappedBench(std::unique_ptr<BenchFile> file)
    : file_(std::move(file)), clock_(file_->layout()), bench_(file_->layout().bench, clock_),
      nextCheckNs_(checkClockNs() + CheckPeriodNs)
{
    for (VirtualPort* port : {&bench_.lpt1(), &bench_.lpt2()}) {
        // The programs poll for as long as they run: a record of every access would grow without end.
        port->setRecording(false);
        port->whenDamaged([this] { checkAtOnce(); });
    }
}

void MappedBench::powerOn(BenchLayout& layout, double ppm)
{
    layout.powerOnNs = BenchClock::monotonicNs();
    layout.ppm = ppm;
    const BenchClock clock(layout);
    SimBench::makeEmpty(layout.bench);
    SimBench bench(layout.bench, clock);
    bench.wireDemo();
}

int MappedBench::lockWithin(std::chrono::milliseconds wait)
{
    if (!file_->condemned().empty())
        return ENOTRECOVERABLE; // waited out once already
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    const auto deadline = std::chrono::seconds(until.tv_sec) + std::chrono::nanoseconds(until.tv_nsec) + wait;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline);
    until.tv_sec = static_cast<time_t>(seconds.count());
    until.tv_nsec = static_cast<long>(std::chrono::nanoseconds(deadline - seconds).count());
    return pthread_mutex_clocklock(&file_->layout().lock, CLOCK_MONOTONIC, &until);
}

bool MappedBench::takeOver(int& error, std::chrono::milliseconds waited)
{
    if (error == ETIMEDOUT) [[unlikely]] {
        if (const pid_t gone = goneHolder())
            error = outwait(gone, waited);
        if (error == 0)
            return true;
    }
    BenchLayout& layout = file_->layout();
    if (error != EOWNERDEAD) {
        if (error != ETIMEDOUT)
            checkAtOnce(); // a lock that fails
        return false;
    }
    if (std::atomic_ref<std::uint32_t>(layout.poweringOn).load())
        powerCycle(layout.ppm);
    error = pthread_mutex_consistent(&layout.lock);
    return error == 0;
}

pid_t MappedBench::holder() const { return static_cast<pid_t>(lockWord(file_->layout().lock) & FUTEX_TID_MASK); }

pid_t MappedBench::goneHolder() const
{
    const unsigned word = lockWord(file_->layout().lock);
    const auto holder = static_cast<pid_t>(word & FUTEX_TID_MASK);
    if (holder == 0 || (word & FUTEX_OWNER_DIED) != 0)
        return 0;
    if (::kill(holder, 0) != 0)
        return errno == ESRCH ? holder : 0; // else there, of another user
    return hasEnded(holder) ? holder : 0;
}

int MappedBench::outwait(pid_t gone, std::chrono::milliseconds waited)
{
    const int error = lockWithin(std::max(LongestWait - waited, std::chrono::milliseconds(0)));
    if (error != ETIMEDOUT || goneHolder() != gone)
        return error;
    file_->condemn("its lock is held by thread " + std::to_string(gone) + ", which no longer exists");
    return ENOTRECOVERABLE;
}

void MappedBench::powerCycle(double ppm)
{
    BenchLayout& layout = file_->layout();
    // The mark stands before the first change and falls after the last, whenever this process dies.
    std::atomic_ref<std::uint32_t> poweringOn(layout.poweringOn);
    poweringOn.store(1);
    layout.powerOnNs = BenchClock::monotonicNs();
    layout.ppm = ppm;
    bench_.powerCycle();
    poweringOn.store(0);
}

std::string MappedBench::lost(std::int64_t nowNs)
{
    nextCheckNs_ = nowNs + CheckPeriodNs;
    if (std::string change = file_->lostFromPath(); !change.empty())
        return change;
    int error = 0;
    std::string damage;
    if (file_->condemned().empty() && lock(error, std::chrono::milliseconds(0))) {
        damage = BenchFile::damage(file_->layout());
        unlock();
    } else {
        // empty for a bench that another program holds now: looked at next time
        damage = error == EINVAL ? "its lock fails" : file_->condemned();
    }
    return damage.empty() ? damage : "was damaged (" + damage + ")";
}
