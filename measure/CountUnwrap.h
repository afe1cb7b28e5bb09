// CountUnwrap: the module's 32-bit count carried across its wraps into a 64-bit tick count.
#pragma once

#include <cmath>
#include <cstdint>

// The count wraps after 2^32 ticks (11 h 55 min). Of the tick counts that a count can stand for (count,
// count + 2^32, ...), the one nearest to `expectedTicks`: the last reading's ticks and the ticks of the
// PC time since, on the monotonic clock. So any time between two readings carries the wraps, a suspend
// or a stopped process too, while the module's clock stays within half a wrap of the PC's.
inline std::uint64_t unwrapCount(std::uint32_t count, double expectedTicks)
{
    const auto expected = static_cast<std::uint64_t>(std::llround(std::fmax(expectedTicks, 0.0)));
    // the distance from the count that `expected` shows, taken as -2^31 to 2^31 - 1
    const auto distance = static_cast<std::int32_t>(count - static_cast<std::uint32_t>(expected));
    if (distance < 0 && static_cast<std::uint64_t>(-static_cast<std::int64_t>(distance)) > expected)
        return count; // before tick 0: the count as read
    return expected + static_cast<std::uint64_t>(static_cast<std::int64_t>(distance));
}
