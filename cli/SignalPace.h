// SignalPace: watch's rhythm on the steady clock, ended early by Ctrl+C (SIGINT) or SIGTERM.
#pragma once

#include <chrono>
#include <csignal>

#include "cli/Pace.h"

// SIGINT and SIGTERM are blocked except while waiting, so a stop request can never slip in between the
// check and the wait: it either ends the wait or is waiting to end the next one. Restores both
// signals' handling when destroyed. One per process.
class SignalPace final : public Pace {
public:
    SignalPace();
    ~SignalPace() override;
    SignalPace(const SignalPace&) = delete;
    SignalPace& operator=(const SignalPace&) = delete;

    std::chrono::nanoseconds elapsed() const override;
    bool waitUntil(std::chrono::nanoseconds when) override;

private:
    std::chrono::steady_clock::time_point start_;
    sigset_t previousMask_;
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};
