// PlotPoints: at most two readings a pixel column, each column's lowest and highest, segment by segment.
#include <gtest/gtest.h>

#include <algorithm>

#include "plot/PlotPoints.h"

namespace {

std::vector<RecordPoint> sawtooth(int count)
{
    std::vector<RecordPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back({i * 0.1, static_cast<double>(i % 7) - (i == 4321 ? 100.0 : 0.0), false});
    return points;
}

TEST(PlotPoints, ManyReadingsKeepEachColumnsLowestAndHighest)
{
    const auto points = sawtooth(864'000);
    const auto segments = plotSegments(points, 0, points.back().pcSeconds, 1000);
    ASSERT_EQ(segments.size(), 1u);
    const auto& kept = segments.front().points;
    EXPECT_LE(kept.size(), 2000u);
    EXPECT_GE(kept.size(), 1000u);
    const auto [low, high] = std::minmax_element(kept.begin(), kept.end(),
                                                 [](const PlotPoint& a, const PlotPoint& b) { return a.y < b.y; });
    EXPECT_EQ(low->y, 4321 % 7 - 100.0) << "the one excursion survives";
    EXPECT_EQ(high->y, 6.0);
    EXPECT_DOUBLE_EQ(segments.front().meanX, points.back().pcSeconds / 2);
    EXPECT_EQ(segments.front().firstX, 0.0);
    EXPECT_EQ(segments.front().lastX, points.back().pcSeconds);
}

TEST(PlotPoints, FewReadingsStayAsTheyAre)
{
    const auto points = sawtooth(50);
    const auto segments = plotSegments(points, 0, points.back().pcSeconds, 1000);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments.front().points.size(), 50u);
}

// After a step of the PC clock back, a segment lies over the x of the one before: each keeps its own.
TEST(PlotPoints, EachSegmentOnItsOwn)
{
    std::vector<RecordPoint> points;
    for (int i = 0; i < 100; ++i)
        points.push_back({i * 1.0, 1.0, i == 0});
    for (int i = 0; i < 100; ++i)
        points.push_back({i * 1.0 - 50.0, 2.0, i == 0});
    const auto segments = plotSegments(points, -50, 99, 10);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].meanY, 1.0);
    EXPECT_EQ(segments[1].meanY, 2.0);
    EXPECT_EQ(segments[1].firstX, -50.0);
    EXPECT_EQ(segments[1].lastX, 49.0);
    EXPECT_LE(segments[0].points.size(), 2u * 10);
}

} // namespace
