// MonotonicClock: a time that never steps, for the PC beside its wall clock and for the modules' time base.
#pragma once

#include <chrono>
#include <ctime>

class MonotonicClock {
public:
    using Duration = std::chrono::nanoseconds;
    virtual ~MonotonicClock() = default;
    // Time since an origin of the clock's own; it never goes back and never steps.
    virtual Duration sinceOrigin() const = 0;
};

// CLOCK_BOOTTIME: the PC's monotonic clock that counts on while the system is suspended, as a module's
// count does.
class SystemMonotonicClock final : public MonotonicClock {
public:
    Duration sinceOrigin() const override
    {
        timespec now{};
        ::clock_gettime(CLOCK_BOOTTIME, &now);
        return std::chrono::seconds(now.tv_sec) + Duration(now.tv_nsec);
    }
};
