// DurationText: the forms that people type, those it refuses, and the shortest text of a time.
#include <gtest/gtest.h>

#include "cli/DurationText.h"

namespace {

using namespace std::chrono_literals;

// Each text is read and compared in milliseconds. Units can be joined largest first, as in 1h30m.
// A bare number counts as seconds, so "2.5" gives 2500 ms. A part below a millisecond is dropped:
// "0.0015s" is 1.5 ms and reads as 1 ms.
TEST(DurationText, ReadsTheFormsPeopleType)
{
    const struct {
        const char* text;
        std::chrono::milliseconds time;
    } cases[] = {
        {"100ms", 100ms},   {"60s", 60s},       {"2.5", 2500ms},    {"10", 10s},         {"5sec", 5s},
        {"5secs", 5s},      {"1second", 1s},    {"3seconds", 3s},   {"10m", 10min},      {"90min", 90min},
        {"2mins", 2min},    {"1minute", 1min},  {"5minutes", 5min}, {"1h", 1h},          {"2hr", 2h},
        {"3hrs", 3h},       {"1hour", 1h},      {"12hours", 12h},   {"2d", 48h},         {"1day", 24h},
        {"7days", 168h},    {"1h30m", 90min},   {"1d12h", 36h},     {"1m30s", 90s},      {"1.5h", 90min},
        {"1s500ms", 1500ms}, {"0.0015s", 1ms},  {"0", 0ms},
    };
    for (const auto& c : cases) {
        // The trace names the text in any failure, so the failing row of the table can be told
        // apart.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDurationText(c.text), c.time);
    }
}

TEST(DurationText, RefusesWhatIsNoTime)
{
    // Refused are spaces anywhere, either sign, a unit alone, a leading point, a number left
    // without a unit after a unit, capital units, exponents, a comma for the point, and nan or
    // inf.
    for (const char* text : {"", " 1s", "1 s", "1s ", "-5s", "+5s", "s", "ms", ".5s", "1h30", "1y", "1S", "5e3",
                             "1..5s", "1h-30m", "nan", "inf", "1,5s"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseDurationText(text));
    }
}

// Beyond a hundred years comes back as just over that limit, for the range check to name its own.
TEST(DurationText, HugeTimesStopJustBeyondTheLimit)
{
    EXPECT_EQ(parseDurationText("2600000h"), MaximumDurationText + 1ms);
    EXPECT_EQ(parseDurationText("99999999999999999999999d"), MaximumDurationText + 1ms);
    // 36525 days is exactly the limit and comes back unchanged, so the limit itself is still
    // accepted.
    EXPECT_EQ(parseDurationText("36525d"), MaximumDurationText);
}

TEST(DurationText, TextOfATime)
{
    const struct {
        std::chrono::milliseconds time;
        const char* text;
    } cases[] = {{0ms, "0ms"}, {10ms, "10ms"}, {90s, "1m30s"}, {21'474'000ms, "5h57m54s"}, {3653 * 24h, "3653d"},
                 {1500ms, "1s500ms"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(durationText(c.time), c.text);
        // Every text written must read back to the same time.
        EXPECT_EQ(parseDurationText(durationText(c.time)), c.time) << "reads back";
    }
}

} // namespace
