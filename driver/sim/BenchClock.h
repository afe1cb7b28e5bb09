// BenchClock: the time of a mapped bench's modules, the same in every process that maps it.
#pragma once

#include "driver/sim/BenchFile.h"
#include "sim/CrystalClock.h"

// The system's monotonic clock since the bench's power-on, as the bench's crystal counts it. Both are
// read from the bench at each call, since any program may power-cycle it; hold the bench meanwhile.
class BenchClock final : public SimClock {
public:
    explicit BenchClock(const BenchLayout& layout) : layout_(layout) {}

    Duration sinceOrigin() const override
    {
        return CrystalClock::through(Duration(monotonicNs() - layout_.powerOnNs), layout_.ppm);
    }

    static std::int64_t monotonicNs()
    {
        return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

private:
    const BenchLayout& layout_;
};
