// ModuleCommands: the register of each command.
#include "measure/ModuleCommands.h"

#include "port/ModuleRegisters.h"
#include "port/PrinterPortBus.h"

namespace {

std::uint8_t offsetOf(ModuleCommand command)
{
    switch (command) {
    case ModuleCommand::Start:
        return ModuleRegisters::StartOffset;
    case ModuleCommand::Stop:
        return ModuleRegisters::StopOffset;
    // Reset leaves the switch, so it and any value outside the three enumerators get the reset
    // register's offset.
    case ModuleCommand::Reset:
        break;
    }
    return ModuleRegisters::ResetOffset;
}

} // namespace

void sendModuleCommand(ModuleCommand command, PrinterPortBus& bus, std::uint8_t moduleAddress)
{
    // Unlike the template over any ModuleBus, this overload writes through the bus's WriteRegister
    // rather than SetPort.
    bus.WriteRegister(ModuleRegisters::registerAddress(moduleAddress, offsetOf(command)), ModuleRegisters::CommandValue);
}
