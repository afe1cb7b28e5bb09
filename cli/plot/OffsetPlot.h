// OffsetPlot: a record's offset (module minus PC) against PC time, with the fitted line, as an image.
#pragma once

#include <string>

#include "cli/RecordFile.h"

// Draws with Qt Charts on whatever platform the application runs (offscreen in qx580ctl-plot).
// An SVG when `path` ends in .svg, else a PNG; returns an empty text, or the reason it could not be written.
std::string drawOffsetPlot(const RecordFile& record, const std::string& path, int width, int height);
