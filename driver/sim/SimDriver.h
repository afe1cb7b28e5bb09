// The simulated driver library's own door for tests and benchmarks: the bench behind the four functions.
#pragma once

#include <memory>

#include "sim/SimBench.h"

namespace SimDriver {

// The demo bench: a module at 132 on LPT1 and modules at 0 and 4 on LPT2, all counting from 0 on
// `clock`, with no record of the accesses.
std::unique_ptr<SimBench> demoBench(const SimClock& clock);
// The bench the four functions reach. At first use it is the demo bench on the real clock.
SimBench& bench();
// Puts another bench behind the four functions, for tests; the driver starts closed.
void replaceBench(std::unique_ptr<SimBench> bench);
bool isOpen();

} // namespace SimDriver
