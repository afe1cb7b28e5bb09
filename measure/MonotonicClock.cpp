// MonotonicClock: the system's boot-time clock.
#include "measure/MonotonicClock.h"

#include <ctime>

std::chrono::nanoseconds SystemMonotonicClock::sinceOrigin() const
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    // Whole seconds and the nanosecond part add into one count since the clock's origin at boot.
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}
