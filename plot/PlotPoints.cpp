// PlotPoints: one pass over the readings, with the lowest and highest of the column in hand.
#include "plot/PlotPoints.h"

#include <algorithm>
#include <cmath>

namespace {

// The lowest and highest of the readings in one column so far, kept in their order.
struct Column {
    // An index of -1 means no column has been opened yet, so flushInto adds nothing before the
    // first reading.
    long index = -1;
    PlotPoint low{}, high{};
    bool lowFirst = true;

    void flushInto(std::vector<PlotPoint>& points) const
    {
        if (index < 0)
            return;
        // The extreme that came first is written first. The other is written only if it is a
        // different point, so a column with one reading gives one point.
        points.push_back(lowFirst ? low : high);
        if (low.x != high.x || low.y != high.y)
            points.push_back(lowFirst ? high : low);
    }
};

} // namespace

std::vector<PlotSegment> plotSegments(const std::vector<RecordPoint>& points, double xMin, double xMax, int columns)
{
    std::vector<PlotSegment> segments;
    // The 1e-9 floor avoids a division by zero when every reading has the same time. Those
    // readings all land in column 0.
    const double width = std::max(xMax - xMin, 1e-9);
    Column column;
    double sumX = 0, sumY = 0, count = 0;
    // Each segment opens with a reading, so count is never zero here.
    const auto finish = [&] {
        if (segments.empty())
            return;
        column.flushInto(segments.back().points);
        segments.back().meanX = sumX / count;
        segments.back().meanY = sumY / count;
    };
    for (const RecordPoint& point : points) {
        // The first reading always opens a segment, whether or not it is marked as a segment
        // start.
        if (point.segmentStart || segments.empty()) {
            finish();
            segments.emplace_back();
            segments.back().firstX = point.pcSeconds;
            column = {};
            sumX = sumY = count = 0;
        }
        PlotSegment& segment = segments.back();
        segment.lastX = point.pcSeconds;
        sumX += point.pcSeconds;
        sumY += point.offsetMs;
        ++count;
        // For example, with xMin 0, xMax 10 and 5 columns, a reading at 4.3 gives floor(2.15) = 2.
        // A reading at 10 gives 5, which is clamped to 4.
        const auto index = std::clamp(static_cast<long>(std::floor((point.pcSeconds - xMin) / width * columns)), 0L,
                                      static_cast<long>(columns) - 1);
        const PlotPoint here{point.pcSeconds, point.offsetMs};
        if (index != column.index) {
            column.flushInto(segment.points);
            column = {index, here, here, true};
        } else if (here.y < column.low.y) {
            column.low = here;
            column.lowFirst = false;
        } else if (here.y > column.high.y) {
            column.high = here;
            column.lowFirst = true;
        }
    }
    finish();
    return segments;
}
