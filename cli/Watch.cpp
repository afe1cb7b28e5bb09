// Watch: the reading loop; ticks that fall due while a reading runs late are not made up.
#include "cli/Watch.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "cli/ModuleTarget.h"
#include "cli/Pace.h"
#include "record/RecordOutput.h"
#include "record/RecordText.h"
#include "record/RowStream.h"
#include "record/WatchRecord.h"
#include "measure/ConsistentCount.h"
#include "measure/WallClock.h"
#include "port/PrinterPortBus.h"

namespace {

// The rate, unless the last report gave it for the same readings already, and what befell the readings.
void writeSummary(const WatchRecord& record, const ConsistentCount& reader, const std::string& lastReport,
                  std::ostream& out)
{
    if (const std::string rate = rateLine(record.rate()); rate != lastReport)
        out << rate << "\n";
    out << counted(record.readings(), "reading") << ", " << reader.rereads() << " torn and read again, "
        << record.torn() << " left torn, " << reader.retakes() << " taken again after the PC paused the program, "
        << record.unanswered() << " without an answer, " << counted(record.pcJumps(), "PC clock jump") << ", "
        << counted(record.moduleSteps(), "module step") << std::endl;
}

// A step's line beside the rows: where it is, and what the record does with it.
std::string stepLine(const RecordRow& row)
{
    return row.note + " at " + utcText(row.utc) + ": a new segment begins, the step is left out of the fit";
}

// Until `due`, looking every RecordCheckInterval of the pace meanwhile that the record is in its place:
// false where a stop request ended the wait, a failure where the record is no longer in its place.
Result<bool> waitLooking(Pace& pace, std::chrono::nanoseconds due, std::chrono::nanoseconds& nextLook,
                         const std::function<Result<>()>& inPlace)
{
    for (;;) {
        const std::chrono::nanoseconds until = inPlace ? std::min(due, nextLook) : due;
        if (!pace.waitUntil(until))
            return false;
        if (inPlace && pace.sinceOrigin() >= nextLook) {
            nextLook = (pace.sinceOrigin() / RecordCheckInterval + 1) * RecordCheckInterval;
            if (const Result<> here = inPlace(); !here)
                return here.failure();
        }
        if (until == due)
            return true;
    }
}

} // namespace

int runWatch(PrinterPortBus& bus, const WallClock& clock, Pace& pace, const WatchSettings& settings,
             WatchStreams streams)
{
    using std::chrono::nanoseconds;
    ConsistentCount reader(bus, settings.address);
    WatchRecord record = streams.continues ? WatchRecord(*streams.continues) : WatchRecord();
    const auto rowFailed = [&] {
        streams.errors << settings.program << ": cannot write " << streams.rowsName << ": "
                       << std::strerror(streams.rows.error())
                       << "; the watch ends, " << (streams.csv ? "the record holding " : "after ")
                       << counted(record.readings(), "reading") << std::endl;
        return 1;
    };
    if (streams.csv && streams.header && !(streams.rows << csvHeader() << std::flush))
        return rowFailed();

    const nanoseconds interval = settings.interval;
    std::optional<nanoseconds> nextReport;
    nanoseconds nextLook = RecordCheckInterval;
    std::string lastReport;
    if (settings.report)
        nextReport = nanoseconds(*settings.report);
    int status = 0;
    for (std::int64_t tick = 0;;) {
        // a reading whose row cannot be written is taken back, so that the summary and its fit are the
        // record's: a plot of the file gives the same rate
        const WatchRecord before = record;
        const RecordRow row = record.add(reader.readTimed(clock, pace));
        if (!(streams.rows << (streams.csv ? csvRow(row) : readingLine(row, true)) << std::flush)) {
            record = before;
            status = rowFailed();
            break;
        }
        if (row.answered && streams.firstAnswer) {
            if (const Result<> taken = std::exchange(streams.firstAnswer, nullptr)(); !taken) {
                streams.errors << settings.program << ": " << taken.error() << "; the watch ends" << std::endl;
                status = 1;
                break;
            }
        }
        if (row.step)
            streams.reports << stepLine(row) << std::endl;
        if (!row.answered && !settings.keepGoing) {
            streams.errors << settings.noAnswerLine() << std::flush;
            status = 1;
            break;
        }
        if (nextReport && pace.sinceOrigin() >= *nextReport) {
            lastReport = rateLine(record.rate());
            streams.reports << lastReport << std::endl;
            while (*nextReport <= pace.sinceOrigin())
                *nextReport += nanoseconds(*settings.report);
        }

        // the next tick on the grid that is still ahead
        tick = std::max(tick + 1, static_cast<std::int64_t>(pace.sinceOrigin() / interval) + 1);
        const nanoseconds due = tick * interval;
        if (settings.duration && due > nanoseconds(*settings.duration))
            break;
        const Result<bool> waited = waitLooking(pace, due, nextLook, streams.recordInPlace);
        if (!waited) {
            streams.errors << settings.program << ": " << waited.error() << "; the watch ends after "
                           << counted(record.readings(), "reading") << std::endl;
            status = 1;
        }
        if (!waited || !*waited)
            break;
    }
    writeSummary(record, reader, lastReport, streams.reports);
    return status;
}

int watchCommand(PrinterPortBus& bus, const ModuleTarget& target, const CtlOptions& options, RecordOutput* record,
                 const WallClock& clock, Pace& pace, const CtlContext& context)
{
    RowStream& rows = record ? record->rows() : context.out;
    // with the CSV on standard output, everything else goes beside it
    std::ostream& reports = options.csvPath == "-" ? context.err : context.out;
    const WatchSettings settings{target.address,    options.interval,
                                 options.duration,  options.report,
                                 options.keepGoing, context.program,
                                 [&] { return target.noAnswerLine(context.program, bus); }};
    WatchStreams streams{rows, record ? options.csvPath : "standard output", !options.csvPath.empty(), reports,
                         context.err};
    if (record) {
        streams.continues = record->continues();
        streams.header = record->header();
        streams.firstAnswer = [record] { return record->takePlace(); };
        streams.recordInPlace = [record] { return record->inPlace(); };
        if (!record->notice().empty())
            context.err << context.program << ": " << record->notice() << "\n";
    }
    int status = runWatch(bus, clock, pace, settings, streams);
    if (record && record->waiting())
        context.err << context.program << ": " << options.csvPath
                    << " is left as it was: no answered reading replaced it\n";
    if (const Result<> closed = record ? record->close() : Result<>(); !closed && status == 0) {
        context.err << context.program << ": " << closed.error() << "\n";
        status = 1;
    }
    return status;
}
