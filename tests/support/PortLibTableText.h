// PortLibTableText: a driver library's table as one line, so that a test names the library it runs on and
// a missing or stray function shows in the line.
#pragma once

#include <string>

#include "port/PortLib.h"

// "NAME simulated: FUNCTION ..." (or "not simulated"), with the functions that the table offers beside the
// four, in its order.
inline std::string portLibTableText(const PortLibTable& table)
{
    std::string text = table.name ? table.name : "(no name)";
    text += table.simulated ? " simulated:" : " not simulated:";
    const struct {
        const char* name;
        bool offered;
    } functions[] = {{"status", table.status != nullptr},
                     {"reached", table.reached != nullptr},
                     {"setupSteps", table.setupSteps != nullptr},
                     {"sequenceBegin", table.sequenceBegin != nullptr},
                     {"sequenceEnd", table.sequenceEnd != nullptr},
                     {"benchCrystalPpm", table.benchCrystalPpm != nullptr},
                     {"benchPowerCycle", table.benchPowerCycle != nullptr}};
    for (const auto& function : functions)
        if (function.offered)
            text += std::string(" ") + function.name;
    return text;
}
