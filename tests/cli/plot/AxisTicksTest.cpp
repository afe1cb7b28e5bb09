// AxisTicks: round ticks, the unit a record's length wants, and the start time as the title shows it.
#include <gtest/gtest.h>

#include "cli/plot/AxisTicks.h"

namespace {

// The cases show each interval as 1, 2 or 5 times a power of ten, with decimals just enough for
// it: a 0.336 span gets ticks every 0.05 printed with 2 decimals, and 0.0123 gets 0.002 with 3.
TEST(AxisTicks, RoundIntervalsOfOneTwoOrFive)
{
    const struct {
        double span;
        double interval;
        int decimals;
    } cases[] = {{0.336, 0.05, 2}, {1, 0.2, 1}, {10, 2, 0}, {36000, 5000, 0}, {0.0123, 0.002, 3}, {600, 100, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        const Ticks ticks = roundTicks(c.span);
        EXPECT_DOUBLE_EQ(ticks.interval, c.interval);
        EXPECT_EQ(ticks.decimals, c.decimals);
    }
}

// A full day of 86400 s still reads in hours; only longer records, such as 30 days, switch to
// days, and 600 s is the first case in minutes.
TEST(AxisTicks, LongRecordsInMinutesHoursOrDays)
{
    const struct {
        double span;
        const char* unit;
    } cases[] = {{60, "s"}, {600, "min"}, {36000, "h"}, {86400, "h"}, {30 * 86400, "d"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        EXPECT_STREQ(timeUnitFor(c.span).name, c.unit);
    }
}

TEST(AxisTicks, StartTimeInTheTitle)
{
    EXPECT_EQ(startText("2026-12-16T01:02:03.045Z"), "2026-12-16 01:02:03 UTC");
    // Text that is not such a timestamp comes back unchanged.
    EXPECT_EQ(startText("yesterday"), "yesterday");
}

} // namespace
