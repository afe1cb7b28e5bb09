// AxisTicks: round ticks, the unit a record's length wants, and the start time as the title shows it.
#include <gtest/gtest.h>

#include "plot/AxisTicks.h"

namespace {

// Each interval is 1, 2 or 5 times a power of ten, with enough decimals to show it: 0.336 gets
// 0.05 with 2 decimals and 36000 gets 5000 with none, about 5 to 7 intervals over each span.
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

// Labels 7 pixels a character and 10 apart: as many ticks as fit, never two labels that touch or read alike.
TEST(AxisTicks, FewerTicksWhereTheLabelsAreLong)
{
    // A label is 7 pixels a character, in place of a real font's measure.
    const auto width = [](const std::string& label) { return 7.0 * static_cast<double>(label.size()); };
    const struct {
        const char* name;
        double low, high, pixels;
        std::size_t ticks;
    } cases[] = {{"short labels keep eight", 0, 600, 900, 7},
                 {"seconds near 1e12 on a wide axis", 1e12, 1e12 + 600, 900, 7},
                 {"seconds near 1e12 on a narrow axis", 1e12, 1e12 + 600, 400, 4},
                 {"offsets near 1e15 ms", -1e15 - 3e5, -1e15 + 3e5, 600, 3},
                 {"decimals near 1e12", 1e12, 1e12 + 1, 500, 3},
                 {"no room for two", 0, 1, 10, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ticks ticks = spacedTicks(c.low, c.high, c.pixels, width, 10);
        const auto values = tickValues(c.low, c.high, ticks);
        EXPECT_EQ(values.size(), c.ticks);
        for (std::size_t i = 1; i < values.size(); ++i) {
            const std::string before = tickLabel(values[i - 1], ticks), label = tickLabel(values[i], ticks);
            EXPECT_NE(before, label);
            // Pixels between two neighbouring ticks are their value gap scaled by pixels per unit;
            // since labels are centred on their ticks, this must be at least half of each label's
            // width plus the 10-pixel gap.
            const double apart = (values[i] - values[i - 1]) / (c.high - c.low) * c.pixels;
            EXPECT_GE(apart, (width(before) + width(label)) / 2 + 10) << before << " and " << label;
        }
    }
}

TEST(AxisTicks, ValuesAndLabelsOfTheTicks)
{
    const Ticks ticks{0.2, 1};
    // Ticks are the interval's multiples inside the range: -0.4 lies below -0.3, so the first is
    // -0.2, and 0.4 at the high end is kept.
    EXPECT_EQ(tickValues(-0.3, 0.4, ticks), (std::vector<double>{-0.2, 0.0, 0.2, 0.4}));
    EXPECT_EQ(tickLabel(-0.0, ticks), "-0.0");
    // A -0.0 given directly keeps its sign, but a tick that tickValues works out at zero is
    // labelled "0.0".
    EXPECT_EQ(tickLabel(tickValues(-0.1, 0.1, ticks).front(), ticks), "0.0") << "no -0 of a tick";
    // Large values keep every digit and use no exponent.
    EXPECT_EQ(tickLabel(1e12 + 0.2, ticks), "1000000000000.2");
}

TEST(AxisTicks, LongRecordsInMinutesHoursOrDays)
{
    const struct {
        double span;
        const char* unit;
    } cases[] = {{60, "s"}, {600, "min"}, {36000, "h"}, {86400, "h"}, {30 * 86400, "d"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        // 600 s already counts in minutes, a full day still in hours, and 30 days in days.
        EXPECT_STREQ(timeUnitFor(c.span).name, c.unit);
    }
}

TEST(AxisTicks, StartTimeInTheTitle)
{
    EXPECT_EQ(startText("2026-12-16T01:02:03.045Z"), "2026-12-16 01:02:03 UTC");
    // An ISO UTC stamp loses its milliseconds and gains " UTC"; text that does not parse is passed
    // through unchanged.
    EXPECT_EQ(startText("yesterday"), "yesterday");
}

} // namespace
