// ConsistentCount: pairs of whole readings until one pair agrees.
#include "cli/ConsistentCount.h"

#include "measure/CounterPoll.h"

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
