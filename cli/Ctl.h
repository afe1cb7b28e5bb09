// Ctl: qx580ctl's commands from the command line to the exit status, on whatever driver library is linked.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CtlOptions.h"

class Pace;
class WallClock;

struct CtlContext {
    // Where qx580.ini is looked for, with its trailing separator.
    std::string programDirectory;
    const WallClock& clock;
    // Made when watch begins, so that only watch takes over Ctrl+C.
    std::function<std::unique_ptr<Pace>()> makePace;
    // Runs plot, which lives in a program of its own.
    std::function<int(const CtlOptions&)> plot;
    std::ostream& out;
    std::ostream& err;
};

// Exit status: 0 done, 1 no answer where one is needed, 2 a wrong command line or unreadable settings.
int runCtl(const std::vector<std::string>& arguments, const CtlContext& context);
