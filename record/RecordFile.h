// RecordFile: a record that watch wrote, read back for the plot.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/RecordMarks.h"
#include "record/Result.h"
#include "measure/ClockRateFit.h"

struct RecordPoint {
    double pcSeconds;
    double offsetMs;
    // The first reading of a segment (after a step of either clock): its offsets start again from 0.
    bool segmentStart;
};

struct RecordFile {
    // The readings that entered the fit, in the record's order.
    std::vector<RecordPoint> points;
    // The fit of the rows' own numbers, segment by segment, as watch fitted them: the same figure.
    ClockRate rate;
    // The module's Stops, Starts and Resets, in the record's order.
    std::vector<RecordMark> marks;
    // The first row's time as written, "2026-12-16T00:00:00.000Z".
    std::string startUtc;
    // Rows that are no record rows, left out: how many, and "line 50: count is not a count: xx" for the first.
    std::int64_t malformedRows = 0;
    std::string firstMalformed;
};

// Far more than any record's line, which is under a hundred bytes: the bound without the line end.
inline constexpr std::size_t RecordLineLimit = 64 * 1024;

// Finds the columns by the header's names; takes LF and CRLF line ends, RFC 4180 quoted fields, and the
// unquoted notes with a comma of records written before. Rows without an offset (no answer, torn, a
// stopped module) are skipped; the fit takes the rows as watch took the readings. A malformed row
// (wrong number of fields, a field that is no number of its kind, a value that is not finite or beyond
// any record) is left out and counted, and a new segment begins after it. A failure for a file that
// cannot be read, has no record header, or has a line longer than RecordLineLimit (a stream without
// line ends, /dev/zero): the read ends there.
Result<RecordFile> readRecordFile(const std::string& path);

// What watch --append needs to know of a record that it goes on in.
struct RecordStart {
    // The first line is watch's header, columns in watch's order.
    bool header = false;
    // A line follows it; its time where it is a row's, else what is wrong with it:
    // "line 2: utc is not a UTC time of the years 1678 to 2261: 9999-12-31T00:00:00.000Z".
    bool rows = false;
    std::optional<std::chrono::system_clock::time_point> firstUtc;
    std::string firstRowFault;
    // The last line is whole: a row appended begins a line of its own.
    bool endsWithLineEnd = false;
};
RecordStart readRecordStart(const std::string& path);
