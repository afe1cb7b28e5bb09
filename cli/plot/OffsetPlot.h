// OffsetPlot: a record's offset (module minus PC) against PC time, with the fitted lines, as an image.
#pragma once

#include <string>

#include "cli/RecordFile.h"

// Draws with Qt Charts on whatever platform the application runs (offscreen in qx580ctl-plot): the
// readings cut to at most two a pixel column, each segment with its own fitted line, round ticks, the
// start time and the record's rate in the title. An SVG when `path` ends in .svg, else a PNG, written
// as OutputFile writes; returns an empty text, or why it could not be written.
std::string drawOffsetPlot(const RecordFile& record, const std::string& path, int width, int height);
