// OffsetPlot: a record's offset (module minus PC) against PC time, with the fitted lines, as an image.
#pragma once

#include <string>

#include "record/RecordFile.h"
#include "record/Result.h"

enum class PlotKind {
    // The offsets, each segment with its fitted line.
    Offset,
    // The offsets minus the fit, about each segment's line at 0: a crystal's wander.
    Residuals,
};

// Draws with Qt Charts on whatever platform the application runs (offscreen in qx580ctl-plot): the
// readings cut to at most two a pixel column, above each segment's fitted line; the module's Stops,
// Starts and Resets as labelled lines; ticks as many as their labels leave room for; the start time and
// the record's rate in the title. An SVG when `path` ends in .svg, else a PNG, written as OutputFile
// writes; a failure tells why it could not be drawn or written.
Result<> drawOffsetPlot(const RecordFile& record, const std::string& path, int width, int height,
                        PlotKind kind = PlotKind::Offset);
