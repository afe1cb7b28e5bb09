// ScpiSystem: the SYSTem nodes that every SCPI instrument has: its error queue and the standard's version.
#pragma once

class ScpiNode;

// SCPI's version that the instrument follows, as SYSTem:VERSion? answers it.
inline constexpr const char* ScpiVersion = "1999.0";

// Adds SYSTem:ERRor[:NEXT]?, SYSTem:ERRor:COUNt?, SYSTem:ERRor:ALL? and SYSTem:VERSion? to `root`, each
// on the session of the client that asks; returns the SYSTem node, for the instrument's own.
ScpiNode& addScpiSystemNodes(ScpiNode& root);
