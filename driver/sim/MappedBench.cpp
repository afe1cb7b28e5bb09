// MappedBench: the lock is the bench's robust mutex; a power-on marks itself, so that one broken off
// by its program's death is finished by the next holder rather than left half done.
#include "driver/sim/MappedBench.h"

#include <atomic>
#include <cerrno>
#include <limits>

namespace {
constexpr std::int64_t CheckPeriodNs = std::chrono::nanoseconds(std::chrono::seconds(1)).count();
}

MappedBench::MappedBench(std::unique_ptr<BenchFile> file)
    : file_(std::move(file)), clock_(file_->layout()), bench_(file_->layout().bench, clock_),
      nextCheckNs_(checkClockNs() + CheckPeriodNs)
{
    // The programs poll for as long as they run: a record of every access would grow without end.
    bench_.lpt1().setRecording(false);
    bench_.lpt2().setRecording(false);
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
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    const auto deadline = std::chrono::seconds(until.tv_sec) + std::chrono::nanoseconds(until.tv_nsec) + wait;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline);
    until.tv_sec = static_cast<time_t>(seconds.count());
    until.tv_nsec = static_cast<long>(std::chrono::nanoseconds(deadline - seconds).count());
    return pthread_mutex_clocklock(&file_->layout().lock, CLOCK_MONOTONIC, &until);
}

bool MappedBench::takeOver(int& error)
{
    BenchLayout& layout = file_->layout();
    if (error != EOWNERDEAD) {
        if (error != ETIMEDOUT)
            nextCheckNs_ = std::numeric_limits<std::int64_t>::min(); // a lock that fails: checked at once
        return false;
    }
    if (std::atomic_ref<std::uint32_t>(layout.poweringOn).load())
        powerCycle(layout.ppm);
    error = pthread_mutex_consistent(&layout.lock);
    return error == 0;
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
    if (!lock(error, std::chrono::milliseconds(0)))
        return error == EINVAL ? "was damaged (its lock fails)" : ""; // held: looked at next time
    const std::string damage = BenchFile::damage(file_->layout());
    unlock();
    return damage.empty() ? damage : "was damaged (" + damage + ")";
}
