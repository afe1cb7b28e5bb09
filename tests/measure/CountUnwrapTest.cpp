// CountUnwrap: the count carried across its wraps.
#include <gtest/gtest.h>

#include "measure/CountUnwrap.h"

namespace {

TEST(CountUnwrap, CarriesEveryWrapForward)
{
    CountUnwrap unwrap;
    const struct {
        std::uint32_t count;
        std::uint64_t ticks;
    } steps[] = {
        {0xFFFF'FF00u, 0xFFFF'FF00u}, {0xFFFF'FFFEu, 0xFFFF'FFFEu}, {5, 0x1'0000'0005u},
        {5, 0x1'0000'0005u},          {0xFFFF'FFFFu, 0x1'FFFF'FFFFu}, {0, 0x2'0000'0000u},
    };
    for (const auto& step : steps)
        EXPECT_EQ(unwrap.next(step.count), step.ticks) << step.count;
}

} // namespace
