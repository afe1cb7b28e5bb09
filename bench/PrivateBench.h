// PrivateBench: a benchmark that includes this runs on a simulated bench of its own process, never on
// the bench that the user's simulated programs share (unless QX580_SIM_BENCH already names one).
#pragma once

#include <cstdlib>

// Set before main, so before the simulated driver library looks for its bench.
inline const bool privateSimulatedBench = ::setenv("QX580_SIM_BENCH", "private", 0) == 0;
