// Watch: readings at a steady interval into the record, with the clock rate during and after.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "cli/CtlContext.h"
#include "cli/CtlOptions.h"
#include "record/RecordFormat.h"
#include "record/Result.h"

class Pace;
class PrinterPortBus;
class RecordOutput;
class RowStream;
class WallClock;
struct ModuleTarget;

// How often a watch looks that its record's path still names the file it writes.
inline constexpr std::chrono::seconds RecordCheckInterval{1};

struct WatchSettings {
    std::uint8_t address = 0;
    std::chrono::milliseconds interval{100};
    std::optional<std::chrono::milliseconds> duration;
    std::optional<std::chrono::milliseconds> report;
    bool keepGoing = false;
    // The program's name, first on its own lines.
    std::string program = "qx580ctl";
    // Said when a reading finds no module: where, and where the port and address came from; with its line
    // end, or nothing where the driver has told why it cannot reach the port.
    std::function<std::string()> noAnswerLine;
};

struct WatchStreams {
    // Each reading's row: CSV rows when `csv`, else terminal lines; each flushed and checked as it is written.
    RowStream& rows;
    // The rows' destination as a failure names it: the file, or "standard output".
    std::string rowsName;
    bool csv;
    // Rate reports, steps and the summary.
    std::ostream& reports;
    std::ostream& errors;
    // Set for CSV rows that go on in an earlier record (watch --append): no header then, and pc_s counts
    // on from the time of that record's first row, where it could be read.
    std::optional<RecordContinuation> continues = std::nullopt;
    bool header = true;
    // Called once, when the row of the first reading that a module answered is written: a failure that
    // it returns is why the rows cannot go on, and ends the watch.
    std::function<Result<>()> firstAnswer = nullptr;
    // Called every RecordCheckInterval on the pace, also while it waits for a long interval: a failure
    // that it returns is why the rows cannot go on (the record was replaced or removed), and ends the watch.
    std::function<Result<>()> recordInPlace = nullptr;
};

// Returns the exit status: 0 at the end of the duration or on a stop request; 1 when no module answered
// and `keepGoing` is off, when a row could not be written, or when the record is no longer in its
// place: the watch ends at once then, with the cause.
int runWatch(PrinterPortBus& bus, const WallClock& clock, Pace& pace, const WatchSettings& settings,
             WatchStreams streams);

// qx580ctl watch at `target`: the rows into `record`, the FILE of --csv opened before the port was touched,
// else onto standard output, with the reports beside them.
int watchCommand(PrinterPortBus& bus, const ModuleTarget& target, const CtlOptions& options, RecordOutput* record,
                 const WallClock& clock, Pace& pace, const CtlContext& context);
