// ModuleProtocol: the register of each command.
#include "measure/ModuleProtocol.h"

std::uint8_t commandOffset(ModuleCommand command)
{
    switch (command) {
    case ModuleCommand::Start:
        return ModuleRegisters::StartOffset;
    case ModuleCommand::Stop:
        return ModuleRegisters::StopOffset;
    // Reset, and any value outside the three enumerators, leaves the switch and gets the reset
    // register's offset.
    case ModuleCommand::Reset:
        break;
    }
    return ModuleRegisters::ResetOffset;
}
