// Doctor: qx580ctl doctor, the setup walked in order from the kernel's drivers to a module that counts.
#pragma once

#include "cli/CtlContext.h"

class Pace;
class PrinterPortBus;
class TVicPort;
class WallClock;
struct ModuleTarget;

// One line for each step on standard output, "ok" or the cause and its cure: first the driver library's
// steps of the port's setup, then whether a module answers at the address and whether it counts. No
// command, no search: nothing on the bus changes. Exit status 0 only when every step is ok, else 1.
int runDoctor(TVicPort& driver, PrinterPortBus& bus, const ModuleTarget& target, const WallClock& clock, Pace& pace,
              const CtlContext& context);
