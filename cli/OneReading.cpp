// OneReading: an untorn reading placed as watch places its first, and a command under the same claim as its check.
#include "cli/OneReading.h"

#include "cli/ModuleTarget.h"
#include "record/RecordText.h"
#include "record/RowStream.h"
#include "record/WatchRecord.h"
#include "measure/ConsistentCount.h"
#include "measure/ModuleProtocol.h"
#include "port/PortHold.h"
#include "port/PrinterPortBus.h"

int readOnce(PrinterPortBus& bus, const ModuleTarget& target, const WallClock& clock,
             const MonotonicClock& monotonic, const CtlContext& context)
{
    ConsistentCount reader(bus, target.address);
    WatchRecord record;
    const RecordRow row = record.add(reader.readTimed(clock, monotonic));
    if (!row.answered) {
        context.err << target.noAnswerLine(context.program, bus);
        return 1;
    }
    if (!row.ticks) {
        context.err << context.program << ": every reading at address " << int(target.address) << " was torn\n";
        return 1;
    }
    context.out << readingLine(row, false);
    return 0;
}

int sendCommand(ModuleCommand command, PrinterPortBus& bus, const ModuleTarget& target, const CtlContext& context)
{
    const PortHold hold(bus, PortWait::Brief); // one claim for the command and its reading
    sendModuleCommand(command, bus, target.address);
    if (readCount(bus, target.address) != ModuleRegisters::UnansweredCount)
        return 0;
    context.err << target.noAnswerLine(context.program, bus);
    return 1;
}
