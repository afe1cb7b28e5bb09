// ModuleTarget: the module that a command works on, where its port and address came from, and how a line names it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/CtlOptions.h"
#include "record/Result.h"

class PrinterPortBus;

struct ModuleTarget {
    std::string portName;
    std::uint8_t address = 0;
    // What a failure adds about what the command line did not give: " (from PATH; choose another with
    // --port and --address)", or empty when it gave both.
    std::string origin;
    bool simulated = false;

    // "LPT1" or "LPT2": the port as the bus picks it.
    std::string_view lpt() const;
    // "on simulated LPT1 (from PATH; ...)". Why the port cannot be reached, if it cannot, the driver
    // library has said in a line of its own on standard error at the port's first use.
    std::string where() const;
    // The line, with its line end, for a reading that found no module; none where the port itself cannot
    // be reached: the driver library has told why, and another port or address is no cure for that.
    std::string noAnswerLine(const std::string& program, PrinterPortBus& bus) const;
};

// The port and address from the command line, and what it left out from the settings file in
// `programDirectory`, as the window reads it; a failure with status 2 for a settings file that is there
// and cannot be read.
Result<ModuleTarget> moduleTargetOf(const CtlOptions& options, const std::string& programDirectory, bool simulated);
