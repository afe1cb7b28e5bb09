// SignalPace: a stop request that comes before the wait, or during it, ends the wait; none lets it run out.
#include <gtest/gtest.h>

#include <csignal>

#include "cli/SignalPace.h"
#include "port/MonotonicClock.h"

namespace {

using namespace std::chrono_literals;

// Stands still: a wait on it ends only by a signal, or at once for a time already passed.
class StillClock final : public MonotonicClock {
public:
    std::chrono::nanoseconds sinceOrigin() const override { return 5s; }
};

TEST(SignalPace, AWaitForATimePassedEndsAtOnce)
{
    const StillClock clock;
    SignalPace pace(clock);
    EXPECT_EQ(pace.sinceOrigin(), 0s);
    EXPECT_TRUE(pace.waitUntil(0s));
}

// A signal that comes between two waits is held until the next one, which it ends; the clock stands
// still, so only the signal can end it.
TEST(SignalPace, AStopRequestThatCameBetweenTwoWaitsEndsTheNext)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const StillClock clock;
        SignalPace pace(clock);
        std::raise(signal);
        EXPECT_FALSE(pace.waitUntil(1h));
        EXPECT_FALSE(pace.waitUntil(1h)) << "once asked, the stop stands";
    }
}

TEST(SignalPace, RestoresTheSignalsWhenItEnds)
{
    const StillClock clock;
    {
        SignalPace pace(clock);
        struct sigaction during {};
        sigaction(SIGINT, nullptr, &during);
        EXPECT_NE(during.sa_handler, SIG_DFL);
    }
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    EXPECT_FALSE(sigismember(&blocked, SIGINT));
}

} // namespace
