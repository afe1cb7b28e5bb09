// ModuleCommands: register of each command and the stopwatch step that follows it.
#include "measure/ModuleCommands.h"

#include "measure/Stopwatch.h"
#include "measure/WallClock.h"
#include "port/ModuleRegisters.h"
#include "port/RegisterBus.h"

namespace {

std::uint8_t commandOffset(ModuleCommand command)
{
    switch (command) {
    case ModuleCommand::Start:
        return ModuleRegisters::StartOffset;
    case ModuleCommand::Stop:
        return ModuleRegisters::StopOffset;
    case ModuleCommand::Reset:
        break;
    }
    return ModuleRegisters::ResetOffset;
}

} // namespace

void sendModuleCommand(ModuleCommand command, RegisterBus& bus, std::uint8_t moduleAddress,
                       TStopwatch& stopwatch, const WallClock& clock)
{
    bus.SetPort(ModuleRegisters::registerAddress(moduleAddress, commandOffset(command)),
                ModuleRegisters::CommandValue);
    const double now = clockSeconds(clock);
    switch (command) {
    case ModuleCommand::Start:
        stopwatch.start(now);
        break;
    case ModuleCommand::Stop:
        stopwatch.stop(now);
        break;
    case ModuleCommand::Reset:
        stopwatch.reset(now);
        break;
    }
}
