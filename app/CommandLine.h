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
    std::vector<std::string> qtArguments; // Qt's own options with their values, in order, for QApplication
    bool placedByQt = false;              // among them a place or size for the window (-geometry)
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
    std::string_view manual; // how this copy opens its manual page in a shell: "man qx580"
};

// The command line on the same driver library: qx580ctl-sim beside the simulated one, else qx580ctl.
std::string ctlName(const ProgramIdentity& program);

// `arguments` without the program's own path. --help and --version print and exit; Qt's own options go
// to Qt; anything else is an error (exit code 2); without a display, where QT_QPA_PLATFORM or -platform
// and DISPLAY or -display would send Qt, the program says so instead of letting Qt abort.
CommandLineOutcome readCommandLine(const std::vector<std::string>& arguments, const ProgramIdentity& program,
                                   const DisplayEnvironment& environment);
