// ConsistentCount: pairs of whole readings until one pair agrees.
#include "measure/ConsistentCount.h"

#include "measure/CounterPoll.h"
#include "measure/WallClock.h"

CountReading ConsistentCount::read()
{
    std::uint32_t first = readCount(bus_, base_);
    for (int attempt = 0;; ++attempt) {
        const std::uint32_t second = readCount(bus_, base_);
        // forward distance modulo 2^32, so the pair may straddle the count's wrap
        if (static_cast<std::uint32_t>(second - first) < TornStep)
            return {first, true};
        if (attempt == MaxRereads)
            return {second, false};
        ++rereads_;
        first = second;
    }
}

TimedReading ConsistentCount::readTimed(const WallClock& clock)
{
    for (int retake = 0;; ++retake) {
        const auto before = clock.now();
        const CountReading reading = read();
        const auto after = clock.now();
        if (after - before <= SlowReading || retake == MaxRetakes)
            return {before + (after - before) / 2, reading.count, reading.consistent};
        ++retakes_;
    }
}
