// PrinterPortBus: the module bus on a driver object and a port name held elsewhere, read afresh at every access.
#pragma once

#include <string>

#include "port/PrinterPort.h"
#include "port/RegisterBus.h"
#include "port/VicPort.h"

class PrinterPortBus final : public RegisterBus {
public:
    PrinterPortBus(TVicPort& driver, const std::string& portName) : driver_(&driver), portName_(portName) {}
    // Without a driver, until one is given, the bus is an unreachable port's: reads give undriven lines
    // and writes go nowhere.
    explicit PrinterPortBus(const std::string& portName) : portName_(portName) {}
    void useDriver(TVicPort* driver) { driver_ = driver; }

    void SetPort(std::uint8_t registerAddress, std::uint8_t value) override
    {
        if (driver_)
            writeModuleRegister(*driver_, portName_, registerAddress, value);
    }
    std::uint8_t ReadPort(std::uint8_t registerAddress) override
    {
        return driver_ ? readModuleRegister(*driver_, portName_, registerAddress) : QX580_UNDRIVEN;
    }
    bool BeginAction(PortWait wait) override { return !driver_ || driver_->BeginSequence(data(), wait); }
    void EndAction() override
    {
        if (driver_)
            driver_->EndSequence(data());
    }
    std::string PortLine() override { return driver_ ? driver_->PortStatusText(data()) : std::string(); }
    bool PortReached() override { return driver_ && driver_->PortReachedNow(data()); }

private:
    std::uint16_t data() const { return printerPortRegisters(portName_).data; }

    TVicPort* driver_ = nullptr;
    const std::string& portName_;
};
