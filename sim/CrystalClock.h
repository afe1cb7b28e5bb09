// CrystalClock: a module's time base whose crystal runs fast or slow by a rate error in ppm.
#pragma once

#include "sim/SimClock.h"

// Time since construction runs (1 + ppm / 1e6) times its source's; the source must outlive it.
class CrystalClock final : public SimClock {
public:
    // The environment variable that gives the crystal error of a bench that the simulated driver library
    // makes or power-cycles.
    static constexpr const char* PpmVariable = "QX580_SIM_PPM";

    CrystalClock(const SimClock& source, double ppm) : source_(source), ppm_(ppm), origin_(source.sinceOrigin()) {}

    Duration sinceOrigin() const override { return origin_ + through(source_.sinceOrigin() - origin_, ppm_); }

    // A span of true time as a crystal with the rate error `ppm` counts it. A double keeps the extra
    // time of a month at 1000 ppm within a nanosecond, and turns into an integer far faster than a long
    // double, which matters since every count byte read asks the time.
    static Duration through(Duration since, double ppm)
    {
        if (ppm == 0)
            return since;
        return since + Duration(static_cast<Duration::rep>(static_cast<double>(since.count()) * (ppm / 1e6)));
    }

private:
    const SimClock& source_;
    double ppm_;
    Duration origin_;
};
