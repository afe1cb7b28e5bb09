// WallClock: the stopwatch's reading of the system clock.
#include "measure/WallClock.h"

double clockSeconds(const WallClock& clock)
{
    using namespace std::chrono;
    // floor, so that times before 1970 still truncate towards the earlier millisecond
    const auto ms = floor<milliseconds>(clock.now().time_since_epoch());
    return static_cast<double>(ms.count()) / 1000.0;
}
