// SteppedClock: one clock for the stopwatch, the simulated modules and the PC's monotonic time, moved only by the test.
#pragma once

#include <chrono>

#include "measure/WallClock.h"
#include "port/MonotonicClock.h"

class SteppedClock final : public WallClock, public MonotonicClock {
public:
    explicit SteppedClock(std::chrono::system_clock::time_point start = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16})
        : now_(start)
    {
    }

    std::chrono::system_clock::time_point now() const override { return now_; }
    Duration sinceOrigin() const override { return now_.time_since_epoch(); }

    void advance(std::chrono::system_clock::duration step) { now_ += step; }
    void set(std::chrono::system_clock::time_point to) { now_ = to; }

private:
    std::chrono::system_clock::time_point now_;
};

// An instant given as local time in the TZ of this process.
std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour, int minute, int second,
                                                int millisecond = 0);
