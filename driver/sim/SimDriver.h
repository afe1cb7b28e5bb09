// The simulated driver library's own door for tests and benchmarks: the bench behind the four functions.
#pragma once

#include <functional>
#include <memory>

#include "sim/SimBench.h"

namespace SimDriver {

// The demo bench: a module at 132 on LPT1 and modules at 0 and 4 on LPT2, all counting from 0 on
// `clock`, with no record of the accesses.
std::unique_ptr<SimBench> demoBench(const SimClock& clock);
// The bench the four functions reach. At first use it is the demo bench on the real clock, through a
// crystal of the error in CrystalClock::PpmVariable (default 0), read once when the bench is made.
SimBench& bench();
// Puts another bench behind the four functions, for tests; the driver starts closed and spends no bus time.
void replaceBench(std::unique_ptr<SimBench> bench);
// Bus time: before each port access, `spend` is called with `busTime`, so that a stepped clock moves on
// as a real bus's accesses take time (about 1 us each) and the count can run on between two byte reads.
void spendOnEachAccess(SimClock::Duration busTime, std::function<void(SimClock::Duration)> spend);
bool isOpen();

} // namespace SimDriver
