// Find: qx580ctl find, the addresses of the modules on one port, one a line.
#pragma once

#include "cli/CtlContext.h"

class PrinterPortBus;
struct ModuleTarget;

// 0 where a module answers; 1 where none does, or the search could not have the port or reach it.
int findModules(PrinterPortBus& bus, const ModuleTarget& target, const CtlContext& context);
