// RecordFormat: a watch record's row, its CSV columns and its notes: the one list that writing and reading share.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "measure/PortState.h"

struct RecordRow {
    std::chrono::system_clock::time_point utc;
    // As read; the record leaves it empty where no module answered (`answered`).
    std::uint32_t count = 0;
    // Absent for a reading that has no place in the count: no module answered, or it stayed torn.
    std::optional<std::uint64_t> ticks;
    // Whole microseconds of UTC since the first reading.
    double pcSeconds = 0;
    // Module time minus PC time since the start of the reading's segment; absent where the reading is
    // not on the module's running clock (no answer, torn, the module stopped).
    std::optional<double> offsetMs;
    // Empty, or notes of RecordNote joined by RecordNote::Separator.
    std::string note;
    bool answered = true;
    // A step of the PC clock or of the module begins at this reading, worth a line of its own.
    bool step = false;
};

// A record that goes on in an earlier one (watch --append): the time of that record's first row, where
// pc_s counts from, if it could be read.
struct RecordContinuation {
    std::optional<std::chrono::system_clock::time_point> firstUtc;
};

enum class RecordColumn { Utc, Count, Ticks, ModuleSeconds, PcSeconds, OffsetMs, Note };

// In the order of the CSV's fields.
inline constexpr std::array<std::string_view, 7> RecordColumnNames{"utc",  "count",     "ticks", "module_s",
                                                                   "pc_s", "offset_ms", "note"};

constexpr std::string_view columnName(RecordColumn column) { return RecordColumnNames[static_cast<std::size_t>(column)]; }

// Short phrases without a comma or a quote, so that a note is one CSV field as it stands. Records written
// before may hold "torn reading, left out", unquoted; the reader takes it.
namespace RecordNote {
inline constexpr std::string_view NoAnswer = NoModuleAnswers;
inline constexpr std::string_view Torn = "torn reading";
// Followed by the step, "+0.600 s": the PC's wall clock stepped against its monotonic clock.
inline constexpr std::string_view PcJump = "PC clock jump of ";
// Followed by the step, "+2.100 s": the count moved otherwise than the time did, and not as a Reset,
// a Stop or a Start would move it.
inline constexpr std::string_view ModuleStep = "module step of ";
// The count went back to what it could have counted since 0 within the time since the last reading.
inline constexpr std::string_view ModuleReset = "module reset";
inline constexpr std::string_view ModuleStopped = "module stopped";
inline constexpr std::string_view ModuleStarted = "module started";
// The first reading of a watch that goes on in an earlier record (watch --append).
inline constexpr std::string_view Continued = "record continued";
inline constexpr std::string_view Separator = "; ";

// A row with such a note begins a new segment: the readings from there on have an offset origin and a
// fit intercept of their own, so that no step enters the rate.
inline bool startsSegment(std::string_view note)
{
    for (const std::string_view step : {PcJump, ModuleStep, ModuleReset, ModuleStarted, Continued})
        if (note.find(step) != std::string_view::npos)
            return true;
    return false;
}
} // namespace RecordNote
