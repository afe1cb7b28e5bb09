// CtlFixture: qx580ctl's commands run in-process on a simulated bench and a stepped clock.
#pragma once

#include <functional>
#include <optional>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>

#include "SimFixture.h"
#include "TempDir.h"
#include "cli/Ctl.h"
#include "cli/Pace.h"
#include "cli/RowStream.h"
#include "sim/CrystalClock.h"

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

// Standard output as the program has it, a RowStream, on a file in memory that str() reads back.
class CapturedOutput {
public:
    CapturedOutput() : fd_(::memfd_create("qx580ctl-out", MFD_CLOEXEC)), stream(fd_, true) {}

    std::string str()
    {
        stream.flush();
        std::string text(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)), '\0');
        if (::pread(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
            return "(unreadable)";
        return text;
    }
    void clear()
    {
        stream.flush();
        (void)!::ftruncate(fd_, 0);
        ::lseek(fd_, 0, SEEK_SET);
    }

private:
    int fd_;

public:
    RowStream stream;
};

class CtlFixture : public SimFixture {
protected:
    // Runs qx580ctl with `arguments`; standard output and error land in out and err.
    int run(std::vector<std::string> arguments)
    {
        out.clear();
        err.str("");
        const CtlContext context{"qx580ctl",
                                 directory.directory(),
                                 *pcClock,
                                 clock,
                                 [this] {
                                     auto pace = std::make_unique<SteppedPace>(clock);
                                     pace->onWait = onWait;
                                     return pace;
                                 },
                                 [this](const CtlOptions& options) {
                                     plotted = options;
                                     return 0;
                                 },
                                 outStream ? *outStream : out.stream,
                                 err};
        return runCtl(arguments, context);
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
