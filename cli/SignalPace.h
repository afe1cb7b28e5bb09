// SignalPace: watch's rhythm on the monotonic clock, ended early by Ctrl+C (SIGINT) or SIGTERM.
#pragma once

#include <chrono>
#include <csignal>

#include "cli/Pace.h"
#include "record/StopSignalsHeld.h"

// SIGINT and SIGTERM are blocked except while waiting, so a stop request can never slip in between the
// check and the wait: it either ends the wait or is waiting to end the next one. Restores both
// signals' handling when destroyed. One per process.
class SignalPace final : public Pace {
public:
    // `clock` must outlive it.
    explicit SignalPace(const MonotonicClock& clock);
    ~SignalPace() override;
    SignalPace(const SignalPace&) = delete;
    SignalPace& operator=(const SignalPace&) = delete;

    std::chrono::nanoseconds sinceOrigin() const override;
    bool waitUntil(std::chrono::nanoseconds when) override;

private:
    const MonotonicClock& clock_;
    std::chrono::nanoseconds start_;
    // first made, last gone: the handlers are in place for as long as the signals are held
    StopSignalsHeld held_;
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};
