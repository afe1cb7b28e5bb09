// SignalPace: ppoll with the two signals unblocked only for the wait.
#include "cli/SignalPace.h"

#include <poll.h>

namespace {

volatile std::sig_atomic_t stopAsked = 0;

void onStopSignal(int) { stopAsked = 1; }

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

SignalPace::SignalPace() : start_(std::chrono::steady_clock::now())
{
    stopAsked = 0;
    const sigset_t set = stopSignals();
    sigprocmask(SIG_BLOCK, &set, &previousMask_);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
}

SignalPace::~SignalPace()
{
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
    sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

std::chrono::nanoseconds SignalPace::elapsed() const { return std::chrono::steady_clock::now() - start_; }

bool SignalPace::waitUntil(std::chrono::nanoseconds when)
{
    sigset_t waitMask = previousMask_;
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    while (!stopAsked) {
        const auto left = when - elapsed();
        if (left <= std::chrono::nanoseconds::zero())
            return true;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec timeout{static_cast<time_t>(seconds.count()), static_cast<long>((left - seconds).count())};
        ::ppoll(nullptr, 0, &timeout, &waitMask); // EINTR when a signal came: the loop looks again
    }
    return false;
}
