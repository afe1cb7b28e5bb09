// ModuleCommands: Start, Stop and Reset, each one register write on the module bus.
#pragma once

#include <cstdint>

#include "measure/ModuleBus.h"
#include "port/ModuleRegisters.h"

enum class ModuleCommand { Start, Stop, Reset };

// The command's register, as an offset from the module base address.
std::uint8_t commandOffset(ModuleCommand command);

// Writes the command's register of the module at `moduleAddress`: the value 0, the address alone saying
// which command it is.
template <ModuleBus Bus> void sendModuleCommand(ModuleCommand command, Bus& bus, std::uint8_t moduleAddress)
{
    bus.SetPort(ModuleRegisters::registerAddress(moduleAddress, commandOffset(command)), ModuleRegisters::CommandValue);
}
