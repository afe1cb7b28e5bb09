// ButtonPress: a module command as the window's Start, Stop and Reset buttons give it.
#pragma once

#include <cstdint>

#include "measure/ModuleProtocol.h"
#include "measure/Stopwatch.h"
#include "measure/WallClock.h"
#include "port/PrinterPortBus.h"

// The register write, then the stopwatch's step on the clock read once the write has completed.
inline void pressButton(ModuleCommand command, PrinterPortBus& bus, std::uint8_t moduleAddress, TStopwatch& stopwatch,
                        const WallClock& clock)
{
    sendModuleCommand(command, bus, moduleAddress);
    const double now = clockSeconds(clock);
    switch (command) {
    case ModuleCommand::Start:
        return stopwatch.start(now);
    case ModuleCommand::Stop:
        return stopwatch.stop(now);
    case ModuleCommand::Reset:
        return stopwatch.reset(now);
    }
}
