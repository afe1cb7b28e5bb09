// CountUnwrap: the signed distance, modulo 2^32, from the expected ticks' own count.
#include "measure/CountUnwrap.h"

#include <cmath>

std::uint64_t unwrapCount(std::uint32_t count, double expectedTicks)
{
    const auto expected = static_cast<std::uint64_t>(std::llround(std::fmax(expectedTicks, 0.0)));
    // the distance from the count that `expected` shows, taken as -2^31 to 2^31 - 1
    const auto distance = static_cast<std::int32_t>(count - static_cast<std::uint32_t>(expected));
    if (distance < 0 && static_cast<std::uint64_t>(-static_cast<std::int64_t>(distance)) > expected)
        return count; // before tick 0: the count as read
    return expected + static_cast<std::uint64_t>(static_cast<std::int64_t>(distance));
}
