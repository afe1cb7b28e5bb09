// ModuleCommands: Start, Stop and Reset, each one register write on the module bus.
#pragma once

#include <cstdint>

class PrinterPortBus;

enum class ModuleCommand { Start, Stop, Reset };

// Writes the command's register of the module at `moduleAddress`: the value 0, the address alone saying
// which command it is.
void sendModuleCommand(ModuleCommand command, PrinterPortBus& bus, std::uint8_t moduleAddress);
