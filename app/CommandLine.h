// CommandLine: what the program makes of its arguments and its environment before any window exists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CommandLineOutcome {
    bool openWindow = false; // otherwise exit at once with exitCode, after printing
    int exitCode = 0;
    std::string standardOutput;
    std::string standardError;
};

// The environment variables that tell where Qt will find its display; null when unset.
struct DisplayEnvironment {
    const char* qpaPlatform = nullptr;    // QT_QPA_PLATFORM
    const char* xDisplay = nullptr;       // DISPLAY
    const char* waylandDisplay = nullptr; // WAYLAND_DISPLAY
};

// What the program is: its file name, for the messages, and whether the driver library it runs on is
// the simulated bench (see simulatedDriverLibrary) rather than the real printer ports.
struct ProgramIdentity {
    std::string_view name;
    bool simulated = false;
};

// The command line on the same driver library: qx580ctl-sim beside the simulated one, else qx580ctl.
std::string ctlName(const ProgramIdentity& program);

// `arguments` without the program's own path. --help and --version print and exit; anything else is an
// error (exit code 2); without a display the program says so instead of letting Qt abort.
CommandLineOutcome readCommandLine(const std::vector<std::string>& arguments, const ProgramIdentity& program,
                                   const DisplayEnvironment& environment);
