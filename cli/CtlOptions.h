// CtlOptions: what qx580ctl's command line asks for, checked before any port is touched.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serve/ScpiServer.h"

enum class CtlCommand { Read, Start, Stop, Reset, Find, Watch, Doctor, Serve, Plot, PowerCycle };

struct CtlOptions {
    CtlCommand command = CtlCommand::Read;
    // Absent: from the settings file, as the window takes them.
    std::optional<std::string> port;
    std::optional<std::uint8_t> address;
    // The simulated bench's crystal error; offered only where the driver library has a crystal to set.
    std::optional<double> simPpm;

    std::chrono::milliseconds interval{100};
    std::optional<std::chrono::milliseconds> duration;
    std::optional<std::chrono::milliseconds> report;
    // Empty: lines on the terminal; "-": CSV on standard output.
    std::string csvPath;
    // A FILE that holds something already is refused, unless --force or --append.
    bool csvForce = false;
    bool csvAppend = false;
    bool keepGoing = false;

    // serve: where it listens, and how long a client may stay silent.
    std::string listen;
    std::chrono::milliseconds idle{DefaultIdle};

    std::string plotInput;
    std::string plotOutput;
    int plotWidth = 1000;
    int plotHeight = 600;
    // The offset minus the fit, rather than the offset.
    bool plotResiduals = false;
};

// What the linked driver library offers beyond the four functions: the simulated bench's crystal and power.
struct CtlDriver {
    bool crystal = false;
    bool powerCycle = false;
    bool simulated() const { return crystal || powerCycle; }
};

// Help and version texts come back in `text` with status 0, errors as one line in `text` with status 2.
struct CtlParse {
    std::optional<CtlOptions> options;
    int status = 0;
    std::string text;
};

inline constexpr auto MinimumInterval = std::chrono::milliseconds(10);
// Half the count's wrap period (2^31 ticks, 5 h 57 min 54.8 s) in whole seconds: the longest interval at
// which two readings still tell the count's direction on their own.
inline constexpr auto MaximumInterval = std::chrono::milliseconds(21'474'000);
// Ten years, far beyond any run, and far below where the watch's nanoseconds would overflow.
inline constexpr auto MaximumDuration = std::chrono::milliseconds(std::chrono::hours(24 * 3653));

// The version as --version gives it after the program's name: "1.0.0", or "1.0.0 (simulated printer
// ports)" on the simulated driver library.
std::string versionText(bool simulated);

// `arguments` without the program name; `program` names it in help and errors, which end with `manual`,
// how this copy opens its manual page.
CtlParse parseCtlArguments(const std::vector<std::string>& arguments, const std::string& program, CtlDriver driver,
                           const std::string& manual = "man qx580ctl");
