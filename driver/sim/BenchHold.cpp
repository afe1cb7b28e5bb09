// BenchHold: another simulated program holds the bench for one action, microseconds; one that keeps it
// longer is stopped or held up in the middle of one, and is waited for as the Linux library waits for
// another program of its own, and tried again at the next action.
#include "driver/sim/BenchHold.h"

#include <cerrno>
#include <cstring>

void BenchHold::noteLockFailure(int error)
{
    if (error == ENOTRECOVERABLE) {
        broken_ = true; // said as the bench is made anew
    } else if (error == ETIMEDOUT) {
        if (!std::exchange(kept_, true))
            sayOnStandardError("the bench " + placement_.where() +
                               " is held by another simulated program, stopped in the middle of a bus sequence; the "
                               "simulated ports read 0xFF until it lets go");
    } else if (!std::exchange(lockFailed_, true)) {
        sayOnStandardError("the lock of the bench " + placement_.where() + " fails (" + std::strerror(error) +
                           "); the simulated ports are unreachable until it is made anew");
    }
}

void BenchHold::tellOfRelease()
{
    kept_ = false;
    sayOnStandardError("the bench " + placement_.where() + " works again");
}
