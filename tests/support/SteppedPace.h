// SteppedPace: watch's rhythm on a stepped clock, each wait over at once.
#pragma once

#include <functional>

#include "SteppedClock.h"
#include "cli/Pace.h"

// Moves the stepped clock to each wait's end at once; `onWait` may jump clocks or ask for a stop.
class SteppedPace final : public Pace {
public:
    explicit SteppedPace(SteppedClock& clock) : clock_(clock) {}

    std::chrono::nanoseconds sinceOrigin() const override { return clock_.sinceOrigin() - start_; }
    bool waitUntil(std::chrono::nanoseconds when) override
    {
        if (when > sinceOrigin())
            clock_.advance(std::chrono::duration_cast<std::chrono::system_clock::duration>(when - sinceOrigin()));
        return !(onWait && onWait(when));
    }

    // Returns true to ask for a stop, as Ctrl+C does.
    std::function<bool(std::chrono::nanoseconds)> onWait;

private:
    SteppedClock& clock_;
    std::chrono::nanoseconds start_ = clock_.sinceOrigin();
};
