// The internal stopwatch on the PC's clock: start-up, ticks, midnight and daylight-saving changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "SteppedClock.h"
#include "measure/DisplayTexts.h"
#include "measure/Stopwatch.h"

using namespace std::chrono_literals;

namespace {

// A zone with daylight saving, so that local midnight and the changes are real instants.
class StopwatchClockTest : public ::testing::Test {
protected:
    // Setting TZ alone is not enough: tzset makes the C library read it again, so localTime and
    // every local conversion in these tests use a zone with real midnights and daylight-saving
    // changes.
    void SetUp() override
    {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override
    {
        // Resetting TZ and calling tzset again keeps the Berlin zone from reaching tests that run
        // after this one.
        unsetenv("TZ");
        tzset();
    }

    // Starts at `from`, then shows the internal time text at `to`.
    std::string shownAfter(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to)
    {
        // The clock is set before begin, so begin takes `from` as its start and the tick at `to`
        // measures the whole gap between them.
        clock.set(from);
        stopwatch.begin(clockSeconds(clock));
        clock.set(to);
        stopwatch.tick(clockSeconds(clock));
        return secondsText(stopwatch.InternalTime);
    }

    SteppedClock clock;
    TStopwatch stopwatch;
};

} // namespace

TEST_F(StopwatchClockTest, BeginCountsFromZeroAndTicksMeasureOnTheClock)
{
    // With HeldTime cleared, begin must leave InternalTime at exactly 0 and set Counting.
    stopwatch.HeldTime = 0.0;
    stopwatch.begin(clockSeconds(clock));
    EXPECT_TRUE(stopwatch.Counting);
    EXPECT_EQ(stopwatch.InternalTime, 0.0);
    clock.advance(2345ms);
    stopwatch.tick(clockSeconds(clock));
    // 2345 ms shows as "2.3": secondsText gives one decimal.
    EXPECT_EQ(secondsText(stopwatch.InternalTime), "2.3");
}

TEST_F(StopwatchClockTest, LocalMidnightDoesNotDropTheTime)
{
    // From 23:59:50 the count goes 9.9 s at 23:59:59.900 and then 15.0 s at 00:00:05 the next day;
    // it does not fall back towards zero when the date turns.
    clock.set(localTime(2026, 12, 16, 23, 59, 50));
    stopwatch.begin(clockSeconds(clock));
    clock.set(localTime(2026, 12, 16, 23, 59, 59, 900));
    stopwatch.tick(clockSeconds(clock));
    EXPECT_EQ(secondsText(stopwatch.InternalTime), "9.9");
    clock.set(localTime(2026, 12, 17, 0, 0, 5));
    stopwatch.tick(clockSeconds(clock));
    EXPECT_EQ(secondsText(stopwatch.InternalTime), "15.0");
}

TEST_F(StopwatchClockTest, DaylightSavingChangesDoNotJump)
{
    // spring: 01:59:50 CET to 03:00:05 CEST is 15 s; autumn: 02:59:50 CEST to 02:00:05 CET likewise
    EXPECT_EQ(shownAfter(localTime(2026, 3, 29, 1, 59, 50), localTime(2026, 3, 29, 3, 0, 5)), "15.0");
    // On the autumn change the hour from 02:00 to 03:00 comes twice, so a plain 02:59:50 would be
    // ambiguous; two hours after 00:59:50 is the first, summer-time 02:59:50, and 15 s later is
    // 02:00:05 in winter time.
    const auto autumnStart = localTime(2026, 10, 25, 0, 59, 50) + 2h; // 02:59:50, still summer time
    EXPECT_EQ(shownAfter(autumnStart, autumnStart + 15s), "15.0");
}

TEST_F(StopwatchClockTest, DeliberateClockChangeStillShows)
{
    // A one-hour step of the PC clock counts in full, 3600 + 5 = 3605.0 s; the stopwatch does not
    // filter jumps.
    stopwatch.begin(clockSeconds(clock));
    clock.advance(1h + 5s);
    stopwatch.tick(clockSeconds(clock));
    EXPECT_EQ(secondsText(stopwatch.InternalTime), "3605.0");
}

TEST_F(StopwatchClockTest, HeldStopwatchIgnoresTicks)
{
    stopwatch.begin(clockSeconds(clock));
    clock.advance(4s);
    // Stopping at 4 s holds the time, so the tick 10 s later leaves both InternalTime and HeldTime
    // at 4.0.
    stopwatch.stop(clockSeconds(clock));
    clock.advance(10s);
    stopwatch.tick(clockSeconds(clock));
    EXPECT_EQ(stopwatch.InternalTime, 4.0);
    EXPECT_EQ(stopwatch.HeldTime, stopwatch.InternalTime);
}

TEST(ClockSeconds, HasMillisecondResolution)
{
    // 1234567 ms plus 999 µs is 1234.567999 s, yet clockSeconds gives exactly 1234.567: the part
    // below a millisecond is dropped, not rounded up to 1234.568.
    SteppedClock clock(std::chrono::system_clock::time_point(1234567ms + 999us));
    EXPECT_EQ(clockSeconds(clock), 1234.567);
}
