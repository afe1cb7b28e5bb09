// CountUnwrap: the count carried across its wraps by the time that passed.
#include <gtest/gtest.h>

#include "measure/CountUnwrap.h"

namespace {

constexpr std::uint64_t Wrap = std::uint64_t(1) << 32;

// Each case gives the raw 32-bit count and the tick total that the elapsed time suggests. The
// answer is the value with those low 32 bits that lies nearest to it. For example, count 5 against
// 0xFFFF'FFFE + 10, which is 2^32 + 8, gives 2^32 + 5, three ticks behind.
TEST(CountUnwrap, TakesTheTicksNearestToWhatTheTimeLetsExpect)
{
    const struct {
        const char* name;
        std::uint32_t count;
        double expected;
        std::uint64_t ticks;
    } cases[] = {
        {"the first reading", 12345, 0, 12345},
        {"no wrap", 0xFFFF'FFFEu, 0xFFFF'FF00u, 0xFFFF'FFFEu},
        {"across one wrap", 5, 0xFFFF'FFFEu + 10.0, Wrap + 5},
        {"a little behind what was expected", 0xFFFF'FFF0u, Wrap + 100.0, 0xFFFF'FFF0u},
        {"ten wraps in one long gap", 7, 10.0 * Wrap + 1e6, 10 * Wrap + 7},
        {"just under half a wrap ahead", 0x7FFF'FFFFu, 0, 0x7FFF'FFFFu},
        {"just over half a wrap ahead is behind", 0x8000'0001u, Wrap, 0x8000'0001u},
        {"back below 0 is the count as read", 0xFFFF'FF00u, 10, 0xFFFF'FF00u},
    };
    // Past half a wrap ahead the lower candidate is taken, and no result falls below the count as
    // read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unwrapCount(c.count, c.expected), c.ticks);
    }
}

} // namespace
