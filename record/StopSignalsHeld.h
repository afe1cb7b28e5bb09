// StopSignalsHeld: Ctrl+C (SIGINT) and SIGTERM held back for an object's life, so that neither ends the program halfway.
#pragma once

#include <csignal>

// A signal that comes meanwhile waits: for a SignalPace made meanwhile, which takes it as a stop
// request, or else until the object is gone, when it acts as it would have. Holders nest.
class StopSignalsHeld {
public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

    static sigset_t signals();
    // The signal mask as it was before.
    const sigset_t& previous() const { return previous_; }

private:
    sigset_t previous_;
};
