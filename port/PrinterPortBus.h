// PrinterPortBus: the module register bus over one PC printer port: the register write and read
// sequences, each access through the driver object.
#pragma once

#include <cstdint>
#include <string>

#include "port/PortWait.h"
#include "port/PrinterPortRegisters.h"

class TVicPort;

// A view of a driver object and a port name that live elsewhere; the name is read afresh at every
// sequence, so a change of port takes effect at the next one and never splits one between two ports.
// The sequences make one driver call per port access, with no waits, and verify nothing.
class PrinterPortBus final {
public:
    PrinterPortBus(TVicPort& driver, const std::string& portName) : driver_(&driver), portName_(portName) {}
    // Without a driver the bus is an unreachable port's: reads give undriven lines and writes go nowhere.
    explicit PrinterPortBus(const std::string& portName) : portName_(portName) {}
    // The name is kept by reference, so a temporary one would be gone before the first access.
    PrinterPortBus(TVicPort&, std::string&&) = delete;
    explicit PrinterPortBus(std::string&&) = delete;

    // Writes one module register in six accesses: the address is latched on the fall of nSelectIn, the
    // value taken on the fall of nInit.
    void SetPort(std::uint8_t registerAddress, std::uint8_t value);
    // Reads one module register in seven accesses: the data lines turn to input, the module drives them
    // while nInit is low, and the port is handed back with the data lines driven.
    std::uint8_t ReadPort(std::uint8_t registerAddress);

    // The bracket of one user action's registers (PortHold): the port is held from the first to the
    // second, brackets nesting. False when the port could not be had: the registers inside then reach
    // nothing, reads giving 0xFF. Without a driver there is no port to share, so it is always had.
    bool BeginAction(PortWait wait);
    void EndAction();
    // The driver's line on the port, which names its holder when an action could not have it; empty
    // without a driver.
    std::string PortLine() const;
    // False where the driver does not reach the port (no device, no access, no bench, the driver library
    // having said why, or no driver at all): its reads are then undriven lines, not the modules' answers.
    bool PortReached() const;

private:
    PrinterPortRegisters registers() const { return printerPortRegisters(portName_); }

    TVicPort* driver_ = nullptr;
    const std::string& portName_;
};
