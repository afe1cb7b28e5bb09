// CtlFixture: qx580ctl's commands run in-process on a simulated bench and a stepped clock.
#pragma once

#include <functional>
#include <optional>
#include <sstream>

#include "CapturedOutput.h"
#include "SimFixture.h"
#include "SteppedPace.h"
#include "TempDir.h"
#include "cli/Ctl.h"
#include "cli/Pace.h"
#include "record/RowStream.h"
#include "sim/CrystalClock.h"

class CtlFixture : public SimFixture {
protected:
    // Runs qx580ctl with `arguments`; standard output and error land in out and err.
    int run(std::vector<std::string> arguments)
    {
        out.clear();
        err.str("");
        const CtlProcess process{directory.directory(), *pcClock, clock,
                                 [this] {
                                     auto pace = std::make_unique<SteppedPace>(clock);
                                     pace->onWait = onWait;
                                     return pace;
                                 },
                                 [this](const CtlOptions& options) {
                                     plotted = options;
                                     return 0;
                                 }};
        return runCtl(arguments, {"qx580ctl", outStream ? *outStream : out.stream, err}, process);
    }

    // A module on this clock runs 50 ppm fast.
    CrystalClock crystal{clock, 50.0};
    TempDir directory; // the program directory, where qx580.ini is looked for
    const WallClock* pcClock = &clock;
    std::function<bool(std::chrono::nanoseconds)> onWait;
    // What plot was handed to draw.
    std::optional<CtlOptions> plotted;
    CapturedOutput out;
    // Standard output elsewhere, for a test of its failures.
    RowStream* outStream = nullptr;
    std::ostringstream err;
};
