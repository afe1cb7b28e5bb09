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
    // False where the driver does not reach the port (no device, no access, no bench, the driver library
    // having said why): its reads are then undriven lines, not the modules' answers. A bus that shares
    // no port always reaches it.
    virtual bool PortReached() { return true; }
};
