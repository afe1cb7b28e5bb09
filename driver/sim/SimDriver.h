// The simulated driver library's own door for tests and benchmarks: the bench behind the four functions.
#pragma once

#include <functional>
#include <memory>

#include "sim/SimBench.h"

namespace SimDriver {

// The bench the four functions reach. At first use it is the bench that BenchPlace names: the user's,
// which every simulated program shares, or the one of BenchPlace::Variable. The demo bench is made
// there when there is none, at the crystal error of the table's benchCrystalPpm or CrystalClock::PpmVariable
// (default 0), its modules counting on the system's monotonic clock from its power-on. Throws when no
// bench can be had; the library has said why on standard error. A bench whose file is removed, replaced
// or damaged under the program is given up for the one at the path at the next access after the
// once-a-second check: the reference holds until then.
SimBench& bench();
// Puts a bench of the caller's behind the four functions, for tests: no file, no lock; the driver
// starts closed and spends no bus time.
void replaceBench(std::unique_ptr<SimBench> bench);
// Bus time: before each port access, `spend` is called with `busTime`, so that a stepped clock moves on
// as a real bus's accesses take time (about 1 us each) and the count can run on between two byte reads.
void spendOnEachAccess(SimClock::Duration busTime, std::function<void(SimClock::Duration)> spend);
bool isOpen();

} // namespace SimDriver
