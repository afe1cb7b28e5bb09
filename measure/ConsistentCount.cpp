// ConsistentCount: pairs of whole readings until one pair agrees.
#include "measure/ConsistentCount.h"

#include <algorithm>

#include "measure/ModuleProtocol.h"
#include "port/MonotonicClock.h"
#include "measure/WallClock.h"
#include "port/PortHold.h"
#include "port/PrinterPortBus.h"

CountReading ConsistentCount::read()
{
    const PortHold hold(bus_, PortWait::Brief); // one claim for the pair and its re-reads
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

TimedReading ConsistentCount::readTimed(const WallClock& wall, const MonotonicClock& monotonic)
{
    for (int retake = 0;; ++retake) {
        const auto wallBefore = wall.now();
        const auto before = monotonic.sinceOrigin();
        const CountReading reading = read();
        const auto after = monotonic.sinceOrigin();
        const auto wallAfter = wall.now();
        // the wall clock's bracket as well: the process may lose the processor between the two clocks
        const auto wallTook =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::abs(wallAfter - wallBefore));
        const std::chrono::nanoseconds took = std::max(after - before, wallTook);
        if (took <= SlowReading || retake == MaxRetakes)
            return {wallBefore + (wallAfter - wallBefore) / 2, before + (after - before) / 2, took / 2, reading.count,
                    reading.consistent};
        ++retakes_;
    }
}
