// Ctl: qx580ctl's commands from the command line to the exit status, on whatever driver library is linked.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CtlOptions.h"

class MonotonicClock;
class Pace;
class RowStream;
class WallClock;

struct CtlContext {
    // The program's name as it was started ("qx580ctl-sim"), first on each of its lines.
    std::string program;
    // Where qx580.ini is looked for, with its trailing separator.
    std::string programDirectory;
    const WallClock& clock;
    const MonotonicClock& monotonic;
    // Made when watch begins, so that only watch takes over Ctrl+C.
    std::function<std::unique_ptr<Pace>()> makePace;
    // Runs plot, which lives in a program of its own.
    std::function<int(const CtlOptions&)> plot;
    // Standard output: the commands' results, and the record with --csv -.
    RowStream& out;
    std::ostream& err;
};

// Exit status: 0 done; 1 no module answers where one is needed, or an output that could not be written;
// 2 a wrong command line or an unreadable settings file. Standard output is flushed and checked before 0.
int runCtl(const std::vector<std::string>& arguments, const CtlContext& context);
