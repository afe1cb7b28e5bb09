// PlotPoints: a record's readings cut down to what the plot's pixel columns can show, segment by segment.
#pragma once

#include <vector>

#include "record/RecordFile.h"

struct PlotPoint {
    double x, y;
};

struct PlotSegment {
    // At most two a pixel column: each column's lowest and highest reading, in the order of the record.
    std::vector<PlotPoint> points;
    // Over every reading of the segment: its reach and its mean point, which the fitted line passes.
    double firstX = 0, lastX = 0;
    double meanX = 0, meanY = 0;
};

// Splits the readings at each segment start and keeps, of each run of readings that falls into one of
// `columns` equal columns of [xMin, xMax], the lowest and the highest. So the points drawn grow with the
// image's width, not with the record, and no excursion is lost.
std::vector<PlotSegment> plotSegments(const std::vector<RecordPoint>& points, double xMin, double xMax, int columns);
