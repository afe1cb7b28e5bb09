// CtlFixture: qx580ctl's commands run in-process on a simulated bench and a stepped clock.
#pragma once

#include <functional>
#include <optional>
#include <sstream>

#include "SimFixture.h"
#include "TempDir.h"
#include "cli/Ctl.h"
#include "cli/Pace.h"
#include "sim/CrystalClock.h"

// Moves the stepped clock to each wait's end at once; `onWait` may jump clocks or ask for a stop.
class SteppedPace final : public Pace {
public:
    explicit SteppedPace(SteppedClock& clock) : clock_(clock) {}

    std::chrono::nanoseconds elapsed() const override { return clock_.now() - start_; }
    bool waitUntil(std::chrono::nanoseconds when) override
    {
        if (when > elapsed())
            clock_.advance(std::chrono::duration_cast<std::chrono::system_clock::duration>(when - elapsed()));
        return !(onWait && onWait(when));
    }

    // Returns true to ask for a stop, as Ctrl+C does.
    std::function<bool(std::chrono::nanoseconds)> onWait;

private:
    SteppedClock& clock_;
    std::chrono::system_clock::time_point start_ = clock_.now();
};

class CtlFixture : public SimFixture {
protected:
    // Runs qx580ctl with `arguments`; standard output and error land in out and err.
    int run(std::vector<std::string> arguments)
    {
        out.str("");
        err.str("");
        const CtlContext context{directory.directory(), *pcClock,
                                 [this] {
                                     auto pace = std::make_unique<SteppedPace>(clock);
                                     pace->onWait = onWait;
                                     return pace;
                                 },
                                 [this](const CtlOptions& options) {
                                     plotted = options;
                                     return 0;
                                 }, out, err};
        return runCtl(arguments, context);
    }

    // A module on this clock runs 50 ppm fast.
    CrystalClock crystal{clock, 50.0};
    TempDir directory; // the program directory, where qx580.ini is looked for
    const WallClock* pcClock = &clock;
    std::function<bool(std::chrono::nanoseconds)> onWait;
    // What plot was handed to draw.
    std::optional<CtlOptions> plotted;
    std::ostringstream out;
    std::ostringstream err;
};
