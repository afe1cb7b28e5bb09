// RecordFile: a record that watch wrote, read back for the plot.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "measure/ClockRateFit.h"

struct RecordPoint {
    double pcSeconds;
    double offsetMs;
    // The first reading after a PC clock jump: a new segment of the fit begins here.
    bool segmentStart;
};

struct RecordFile {
    // The readings that entered the fit, in the record's order.
    std::vector<RecordPoint> points;
    ClockRate rate;
};

// Finds the columns by the header's names. Rows without an offset (no answer, torn) are skipped.
// Returns nullopt with `error` set for a file that cannot be read or is not such a record.
std::optional<RecordFile> readRecordFile(const std::string& path, std::string& error);
