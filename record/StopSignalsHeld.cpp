// StopSignalsHeld: the two signals blocked, and the mask as it was put back.
#include "record/StopSignalsHeld.h"

StopSignalsHeld::StopSignalsHeld()
{
    const sigset_t set = signals();
    sigprocmask(SIG_BLOCK, &set, &previous_);
}

StopSignalsHeld::~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

sigset_t StopSignalsHeld::signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}
