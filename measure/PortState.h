// PortState: the one line the window shows about the port in use, from the driver's line and the last poll.
#pragma once

#include <cstdint>
#include <string>

#include "measure/ModuleProtocol.h"

// What the window's status bar and qx580ctl's record say while every count byte reads 0xFF.
inline constexpr const char* NoModuleAnswers = "no module answers";

class PortState {
public:
    void polled(std::uint32_t count) { silent_ = count == ModuleRegisters::UnansweredCount; }
    // Another port or address, or no polling: the last poll says nothing about it.
    void forget() { silent_ = false; }

    // The driver's line on the port ("LPT1: /dev/parport0"), and "no module answers" while the last
    // poll read nothing but 0xFF.
    std::string text(const std::string& driverLine) const
    {
        if (!silent_)
            return driverLine;
        return driverLine.empty() ? NoModuleAnswers : driverLine + "; " + NoModuleAnswers;
    }

private:
    bool silent_ = false;
};
