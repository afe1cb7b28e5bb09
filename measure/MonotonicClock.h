// MonotonicClock: the PC's time that never steps, beside its wall clock, so that a step of the wall clock shows.
#pragma once

#include <chrono>

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    // Time since an origin of the clock's own. It never steps, and it counts on while the system is
    // suspended, as the module's count does.
    virtual std::chrono::nanoseconds sinceOrigin() const = 0;
};

// CLOCK_BOOTTIME: the monotonic clock that includes suspended time.
class SystemMonotonicClock final : public MonotonicClock {
public:
    std::chrono::nanoseconds sinceOrigin() const override;
};
