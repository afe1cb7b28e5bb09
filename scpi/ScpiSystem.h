// ScpiSystem: the SYSTem nodes that every SCPI instrument has: its error queue and the standard's version.
#pragma once

#include <span>

#include "scpi/ScpiCommand.h"

// SCPI's version that the instrument follows, as SYSTem:VERSion? answers it.
inline constexpr const char* ScpiVersion = "1999.0";

// SYSTem:ERRor[:NEXT]?, SYSTem:ERRor:COUNt?, SYSTem:ERRor:ALL? and SYSTem:VERSion?, each answering on the
// session of the client that asks, for an instrument's table.
std::span<const ScpiCommand> scpiSystemCommands();
