// CrystalClock: a module's time base whose crystal runs fast or slow by a rate error in ppm.
#pragma once

#include "sim/SimClock.h"

// Time since construction runs (1 + ppm / 1e6) times its source's; the source must outlive it.
class CrystalClock final : public SimClock {
public:
    // The environment variable that gives the crystal error of a bench that the simulated driver library
    // makes or power-cycles.
    static constexpr const char* PpmVariable = "QX580_SIM_PPM";

    CrystalClock(const SimClock& source, double ppm) : source_(source), ppm_(ppm), origin_(source.elapsed()) {}

    Duration elapsed() const override { return origin_ + through(source_.elapsed() - origin_, ppm_); }

    // A span of true time as a crystal with the rate error `ppm` counts it.
    static Duration through(Duration since, double ppm)
    {
        // long double keeps the nanoseconds of a run of days exact enough for a ppm figure
        const auto extra = static_cast<Duration::rep>(static_cast<long double>(since.count()) * ppm / 1e6L);
        return since + Duration(extra);
    }

private:
    const SimClock& source_;
    double ppm_;
    Duration origin_;
};
