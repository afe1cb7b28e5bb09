// ClockRateFit: the slope and its spread, and segments.
#include <gtest/gtest.h>

#include <random>

#include "measure/ClockRateFit.h"

namespace {

TEST(ClockRateFit, SlopeAndSpreadOfNoisyReadings)
{
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1e-4); // 0.1 ms per reading
    ClockRateFit fit;
    for (int i = 0; i < 6000; ++i) {
        const double pc = 1.7e9 + i * 0.1; // UTC seconds: the fit keeps their microseconds
        fit.add(pc, 42.0 + pc * (1 + 48.7e-6) + noise(random));
    }
    const ClockRate rate = fit.rate();
    ASSERT_TRUE(rate.valid);
    // slope spread: 0.1 ms / sqrt(n * span^2 / 12) = 0.0075 ppm
    EXPECT_NEAR(rate.ppm, 48.7, 0.03);
    EXPECT_NEAR(rate.uncertaintyPpm, 0.0075, 0.001);
    EXPECT_NEAR(rate.spanSeconds, 599.9, 1e-6);
    EXPECT_EQ(rate.readings, 6000);
}

TEST(ClockRateFit, EachSegmentHasItsOwnInterceptAndOneSlope)
{
    ClockRateFit fit;
    for (int i = 0; i < 100; ++i)
        fit.add(i, i * (1 - 20e-6));
    fit.breakSegment();
    for (int i = 100; i < 200; ++i)
        fit.add(i + 3600.0, 1e3 + i * (1 - 20e-6)); // PC clock a hour ahead, module elsewhere too
    const ClockRate rate = fit.rate();
    EXPECT_NEAR(rate.ppm, -20.0, 1e-6);
    EXPECT_NEAR(rate.uncertaintyPpm, 0.0, 1e-6);
    EXPECT_NEAR(rate.spanSeconds, 99 + 99, 1e-9) << "the step between the segments is not covered time";
}

TEST(ClockRateFit, TooFewReadingsGiveNoRate)
{
    ClockRateFit fit;
    EXPECT_FALSE(fit.rate().valid);
    fit.add(0, 0);
    fit.add(1, 1);
    EXPECT_FALSE(fit.rate().valid) << "a line through two points has no spread";
    fit.breakSegment();
    fit.add(5, 7);
    EXPECT_FALSE(fit.rate().valid);
    fit.add(6, 8);
    EXPECT_TRUE(fit.rate().valid);
    EXPECT_EQ(fit.rate().readings, 4);
}

// A reading taken back, also one that opened a segment, leaves the sums of a fit that never had it.
TEST(ClockRateFit, TheLastReadingTakenBackIsAsIfNeverAdded)
{
    ClockRateFit with, without;
    for (ClockRateFit* fit : {&with, &without})
        for (int i = 0; i < 10; ++i)
            fit->add(i, i * (1 + 30e-6) + (i % 3) * 1e-5);
    with.add(10, 9.9);
    with.removeLast();
    with.breakSegment();
    with.add(20, 0);
    with.removeLast();
    with.removeLast(); // no second: what came before stays
    for (ClockRateFit* fit : {&with, &without}) {
        fit->breakSegment();
        for (int i = 30; i < 40; ++i)
            fit->add(i, i * (1 + 30e-6));
    }
    EXPECT_EQ(with.rate().ppm, without.rate().ppm);
    EXPECT_EQ(with.rate().uncertaintyPpm, without.rate().uncertaintyPpm);
    EXPECT_EQ(with.rate().spanSeconds, without.rate().spanSeconds);
    EXPECT_EQ(with.rate().readings, 20);
}

} // namespace
