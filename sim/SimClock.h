// SimClock: the time base of the simulated hardware, real in the demo program and stepped in tests.
#pragma once

#include <chrono>

class SimClock {
public:
    using Duration = std::chrono::nanoseconds;
    virtual ~SimClock() = default;
    // Time since an arbitrary fixed origin; never goes back.
    virtual Duration elapsed() const = 0;
};

class SteadySimClock final : public SimClock {
public:
    Duration elapsed() const override
    {
        return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
    }
};
