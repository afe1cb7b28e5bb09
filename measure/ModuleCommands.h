// ModuleCommands: Start, Stop and Reset, each one register write followed by the stopwatch's step.
#pragma once

#include <cstdint>

class RegisterBus;
class WallClock;
struct TStopwatch;

enum class ModuleCommand { Start, Stop, Reset };

// Writes the command's register of the module at `moduleAddress`, then reads the clock once the
// write has completed and moves the stopwatch.
void sendModuleCommand(ModuleCommand command, RegisterBus& bus, std::uint8_t moduleAddress,
                       TStopwatch& stopwatch, const WallClock& clock);
