// CtlOptions: what qx580ctl's command line asks for, checked before any port is touched.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class CtlCommand { Read, Start, Stop, Reset, Find, Watch, Plot };

struct CtlOptions {
    CtlCommand command = CtlCommand::Read;
    // Absent: from the settings file, as the window takes them.
    std::optional<std::string> port;
    std::optional<std::uint8_t> address;
    // The simulated ports' crystal error; the real driver library has no crystal to set.
    std::optional<double> simPpm;

    std::chrono::milliseconds interval{100};
    std::optional<std::chrono::milliseconds> duration;
    std::optional<std::chrono::milliseconds> report;
    // Empty: lines on the terminal; "-": CSV on standard output.
    std::string csvPath;
    bool keepGoing = false;

    std::string plotInput;
    std::string plotOutput;
    int plotWidth = 1000;
    int plotHeight = 600;
};

// Help and version texts come back in `text` with status 0, errors as one line in `text` with status 2.
struct CtlParse {
    std::optional<CtlOptions> options;
    int status = 0;
    std::string text;
};

inline constexpr auto MinimumInterval = std::chrono::milliseconds(10);

bool endsWith(const std::string& text, const std::string& end);

// `arguments` without the program name.
CtlParse parseCtlArguments(const std::vector<std::string>& arguments);
