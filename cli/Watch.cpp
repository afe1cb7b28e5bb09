// Watch: the reading loop; ticks that fall due while a reading runs late are not made up.
#include "cli/Watch.h"

#include "measure/ConsistentCount.h"
#include "cli/Pace.h"
#include "cli/WatchRecord.h"
#include "measure/WallClock.h"

namespace {

void writeSummary(const WatchRecord& record, const ConsistentCount& reader, std::ostream& out)
{
    out << rateLine(record.rate()) << "\n"
        << record.readings() << " readings, " << reader.rereads() << " re-reads of torn readings, "
        << reader.retakes() << " retaken after a delay, "
        << record.torn() << " left torn, " << record.unanswered() << " without an answer, " << record.pcJumps()
        << " PC clock jumps" << std::endl;
}

} // namespace

std::string noAnswerLine(std::uint8_t address, const std::string& whereLine)
{
    return std::string("qx580ctl: ") + NoModuleAnswers + " at address " + std::to_string(address) + " " + whereLine;
}

int runWatch(RegisterBus& bus, const WallClock& clock, Pace& pace, const WatchSettings& settings,
             WatchStreams streams)
{
    using std::chrono::nanoseconds;
    ConsistentCount reader(bus, settings.address);
    WatchRecord record;
    if (streams.csv)
        streams.rows << csvHeader() << std::flush;

    const nanoseconds interval = settings.interval;
    std::optional<nanoseconds> nextReport;
    if (settings.report)
        nextReport = nanoseconds(*settings.report);
    int status = 0;
    for (std::int64_t tick = 0;;) {
        const RecordRow row = record.add(reader.readTimed(clock));
        streams.rows << (streams.csv ? csvRow(row) : readingLine(row, true)) << std::flush;
        if (row.pcJumpSeconds)
            streams.reports << row.note << " at " << utcText(row.utc) << ": the readings across it are left out of the fit"
                            << std::endl;
        if (!row.answered && !settings.keepGoing) {
            streams.errors << noAnswerLine(settings.address, settings.whereLine) << std::endl;
            status = 1;
            break;
        }
        if (nextReport && pace.elapsed() >= *nextReport) {
            streams.reports << rateLine(record.rate()) << std::endl;
            while (*nextReport <= pace.elapsed())
                *nextReport += nanoseconds(*settings.report);
        }

        // the next tick on the grid that is still ahead
        tick = std::max(tick + 1, static_cast<std::int64_t>(pace.elapsed() / interval) + 1);
        const nanoseconds due = tick * interval;
        if (settings.duration && due > nanoseconds(*settings.duration))
            break;
        if (!pace.waitUntil(due))
            break;
    }
    writeSummary(record, reader, streams.reports);
    return status;
}
