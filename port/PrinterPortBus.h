// PrinterPortBus: the module bus on a driver object and a port name held elsewhere, read afresh at every access.
#pragma once

#include <string>

#include "port/PrinterPort.h"
#include "port/RegisterBus.h"

class PrinterPortBus final : public RegisterBus {
public:
    PrinterPortBus(TVicPort& driver, const std::string& portName) : driver_(driver), portName_(portName) {}

    void SetPort(std::uint8_t registerAddress, std::uint8_t value) override
    {
        writeModuleRegister(driver_, portName_, registerAddress, value);
    }
    std::uint8_t ReadPort(std::uint8_t registerAddress) override
    {
        return readModuleRegister(driver_, portName_, registerAddress);
    }

private:
    TVicPort& driver_;
    const std::string& portName_;
};
