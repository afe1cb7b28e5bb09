// Residuals: offsets minus each segment's line with the record's one rate leave the wander, whatever the segment's intercept.
#include <gtest/gtest.h>

#include <cmath>

#include "plot/Residuals.h"

namespace {

// A crystal 40 ppm fast that wanders by 0.5 ms over a period of 100 s; the PC clock steps back 30 s
// halfway, and the offsets start again from 7 ms there. Whole periods, so the wander's mean is 0.
TEST(Residuals, WhatTheFittedLinesLeave)
{
    const double ppm = 40;
    const auto wander = [](double pc) { return 0.5 * std::sin(2 * M_PI * pc / 100); };
    std::vector<RecordPoint> points;
    for (int i = 0; i < 2000; ++i) {
        const double pc = i * 0.1;
        points.push_back({pc, ppm * 1e-3 * pc + 3.0 + wander(pc), i == 0});
    }
    for (int i = 0; i < 3000; ++i) {
        const double pc = 170 + i * 0.1;
        points.push_back({pc, 7.0 + ppm * 1e-3 * (pc - 170) + wander(pc - 170), i == 0});
    }
    const auto left = residuals(points, ppm);
    ASSERT_EQ(left.size(), points.size());
    for (std::size_t i = 0; i < points.size(); i += 97) {
        SCOPED_TRACE(i);
        EXPECT_EQ(left[i].pcSeconds, points[i].pcSeconds);
        EXPECT_EQ(left[i].segmentStart, points[i].segmentStart);
        EXPECT_NEAR(left[i].offsetMs, wander(i < 2000 ? points[i].pcSeconds : points[i].pcSeconds - 170), 1e-9);
    }
}

// A rate that is not the readings' leaves their slope's difference, about each segment's middle.
TEST(Residuals, AnotherRateLeavesItsSlope)
{
    const std::vector<RecordPoint> points{{0, 0, true}, {10, 0, false}, {20, 0, false}};
    const auto left = residuals(points, 100); // 0.1 ms a second
    EXPECT_NEAR(left[0].offsetMs, 1.0, 1e-12);
    EXPECT_NEAR(left[1].offsetMs, 0.0, 1e-12);
    EXPECT_NEAR(left[2].offsetMs, -1.0, 1e-12);
}

} // namespace
