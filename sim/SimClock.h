// SimClock: the time base of the simulated hardware, real in the demo program and stepped in tests.
#pragma once

#include "port/MonotonicClock.h"

// The modules count on a clock that never steps, the same kind of clock as the PC's monotonic one.
using SimClock = MonotonicClock;

class SteadySimClock final : public SimClock {
public:
    Duration sinceOrigin() const override
    {
        return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
    }
};
