// ModuleCommands: register of each command and the stopwatch step that follows it.
#include "measure/ModuleCommands.h"

#include "measure/Stopwatch.h"
#include "measure/WallClock.h"
#include "port/ModuleRegisters.h"
#include "port/RegisterBus.h"

namespace {

struct CommandSteps {
    std::uint8_t offset;
    void (TStopwatch::*stopwatchStep)(double now);
};

CommandSteps stepsOf(ModuleCommand command)
{
    switch (command) {
    case ModuleCommand::Start:
        return {ModuleRegisters::StartOffset, &TStopwatch::start};
    case ModuleCommand::Stop:
        return {ModuleRegisters::StopOffset, &TStopwatch::stop};
    case ModuleCommand::Reset:
        break;
    }
    return {ModuleRegisters::ResetOffset, &TStopwatch::reset};
}

} // namespace

void sendModuleCommand(ModuleCommand command, RegisterBus& bus, std::uint8_t moduleAddress,
                       TStopwatch& stopwatch, const WallClock& clock)
{
    const CommandSteps steps = stepsOf(command);
    bus.SetPort(ModuleRegisters::registerAddress(moduleAddress, steps.offset), ModuleRegisters::CommandValue);
    (stopwatch.*steps.stopwatchStep)(clockSeconds(clock));
}
