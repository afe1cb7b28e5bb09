// Ctl: qx580ctl's commands from the command line to the exit status, on whatever driver library is linked.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/CtlContext.h"
#include "cli/CtlOptions.h"

class MonotonicClock;
class Pace;
class WallClock;

// What only the running process has: where it was started from, its clocks, the rhythm of watch and the
// plot program beside it. Real in the program, stepped in tests.
struct CtlProcess {
    // Where qx580.ini is looked for, with its trailing separator.
    std::string programDirectory;
    const WallClock& clock;
    const MonotonicClock& monotonic;
    // Made when watch or doctor begins, so that only they take over Ctrl+C.
    std::function<std::unique_ptr<Pace>()> makePace;
    // Runs plot, which lives in a program of its own.
    std::function<int(const CtlOptions&)> plot;
};

// Exit status: 0 done; 1 no module answers where one is needed, or an output that could not be written;
// 2 a wrong command line or an unreadable settings file. Standard output is flushed and checked before 0.
int runCtl(const std::vector<std::string>& arguments, const CtlContext& context, const CtlProcess& process);
