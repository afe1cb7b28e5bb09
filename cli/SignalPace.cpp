// SignalPace: ppoll with the two signals unblocked only for the wait.
#include "cli/SignalPace.h"

#include <poll.h>
#include <unistd.h>

namespace {

// The signal that asked for a stop, 0 while none did.
volatile std::sig_atomic_t stopAsked = 0;

void onStopSignal(int signal) { stopAsked = signal; }

} // namespace

SignalPace::SignalPace(const MonotonicClock& clock) : clock_(clock), start_(clock.sinceOrigin())
{
    stopAsked = 0;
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
}

std::chrono::nanoseconds SignalPace::sinceOrigin() const { return clock_.sinceOrigin() - start_; }

bool SignalPace::waitUntil(std::chrono::nanoseconds when)
{
    sigset_t waitMask = held_.previous();
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    while (!stopAsked) {
        // ppoll's timeout runs on CLOCK_MONOTONIC, which stands still in a suspend: after one, the wait
        // ends at most one interval late, and the loop looks again on the boot-time clock
        const auto left = when - sinceOrigin();
        if (left <= std::chrono::nanoseconds::zero())
            return true;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec timeout{static_cast<time_t>(seconds.count()), static_cast<long>((left - seconds).count())};
        ::ppoll(nullptr, 0, &timeout, &waitMask); // EINTR when a signal came: the loop looks again
    }
    // The terminal echoed Ctrl+C as "^C" without a line end; what follows starts on a line of its own.
    if (stopAsked == SIGINT && ::isatty(STDERR_FILENO))
        (void)!::write(STDERR_FILENO, "\n", 1);
    return false;
}
