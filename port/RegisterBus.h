// RegisterBus: one module register written or read over the printer port, as the commands, the poll and the search need it.
#pragma once

#include <cstdint>
#include <string>

#include "port/PortWait.h"

class RegisterBus {
public:
    virtual ~RegisterBus() = default;
    virtual void SetPort(std::uint8_t registerAddress, std::uint8_t value) = 0;
    virtual std::uint8_t ReadPort(std::uint8_t registerAddress) = 0;

    // The bracket of one user action's registers (PortHold): the port is held from the first to the
    // second, brackets nesting. False when the port could not be had: the registers inside then reach
    // nothing, reads giving 0xFF. A bus that shares no port always has it.
    virtual bool BeginAction(PortWait) { return true; }
    virtual void EndAction() {}
    // The driver's line on the port, which names its holder when an action could not have it; empty
    // where there is none.
    virtual std::string PortLine() { return {}; }
};
