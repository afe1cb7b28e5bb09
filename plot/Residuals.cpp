// Residuals: the segments' mean points first, then each reading against its segment's line.
#include "plot/Residuals.h"

#include "plot/PlotPoints.h"

std::vector<RecordPoint> residuals(const std::vector<RecordPoint>& points, double ppm)
{
    // one column: only the segments' mean points are wanted here
    const std::vector<PlotSegment> segments = plotSegments(points, 0, 1, 1);
    const double slopeMsPerSecond = ppm * 1e-3;
    std::vector<RecordPoint> result;
    result.reserve(points.size());
    std::size_t segment = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        segment += i > 0 && points[i].segmentStart;
        const PlotSegment& line = segments[segment];
        const RecordPoint& point = points[i];
        result.push_back({point.pcSeconds,
                          point.offsetMs - (line.meanY + slopeMsPerSecond * (point.pcSeconds - line.meanX)),
                          point.segmentStart});
    }
    return result;
}
