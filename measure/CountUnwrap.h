// CountUnwrap: the module's 32-bit count carried across its wraps into a 64-bit tick count.
#pragma once

#include <cstdint>

// The count wraps after 2^32 ticks (11 h 55 min). Of the tick counts that a count can stand for (count,
// count + 2^32, ...), the one nearest to `expectedTicks`: the last reading's ticks and the ticks of the
// PC time since, on the monotonic clock. So any time between two readings carries the wraps, a suspend
// or a stopped process too, while the module's clock stays within half a wrap of the PC's.
std::uint64_t unwrapCount(std::uint32_t count, double expectedTicks);
