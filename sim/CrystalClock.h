// CrystalClock: a module's time base whose crystal runs fast or slow by a rate error in ppm.
#pragma once

#include "sim/SimClock.h"

// Time since construction runs (1 + ppm / 1e6) times its source's; the source must outlive it.
class CrystalClock final : public SimClock {
public:
    // The environment variable that gives the simulated driver library's modules their crystal error.
    static constexpr const char* PpmVariable = "QX580_SIM_PPM";

    CrystalClock(const SimClock& source, double ppm) : source_(source), ppm_(ppm), origin_(source.elapsed()) {}

    Duration elapsed() const override
    {
        const Duration since = source_.elapsed() - origin_;
        // long double keeps the nanoseconds of a run of days exact enough for a ppm figure
        const auto extra = static_cast<Duration::rep>(static_cast<long double>(since.count()) * ppm_ / 1e6L);
        return origin_ + since + Duration(extra);
    }

private:
    const SimClock& source_;
    double ppm_;
    Duration origin_;
};
