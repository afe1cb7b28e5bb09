// OneReading: qx580ctl read, and start, stop and reset, each answered by one reading of the module.
#pragma once

#include "cli/CtlContext.h"
#include "measure/ModuleProtocol.h"

class MonotonicClock;
class PrinterPortBus;
class WallClock;
struct ModuleTarget;

// The count on standard output as the reading's line; 1 where no module answered or every reading was torn.
int readOnce(PrinterPortBus& bus, const ModuleTarget& target, const WallClock& clock,
             const MonotonicClock& monotonic, const CtlContext& context);
// The window's button writes, then one reading: a command into the void is no success.
int sendCommand(ModuleCommand command, PrinterPortBus& bus, const ModuleTarget& target, const CtlContext& context);
