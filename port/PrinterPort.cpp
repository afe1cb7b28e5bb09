// PrinterPort: the module bus sequences, one driver call per port access, no waits, nothing verified.
#include "port/PrinterPort.h"

#include "port/VicPort.h"

PrinterPortRegisters printerPortRegisters(std::string_view portName)
{
    return portName == "LPT2" ? Lpt2Registers : Lpt1Registers;
}

namespace {

// The common start of both sequences: the register address stands on the data lines when nSelectIn falls.
void latchAddress(TVicPort& driver, PrinterPortRegisters port, std::uint8_t registerAddress)
{
    driver.WriteByte(port.data, registerAddress);
    driver.WriteByte(port.control, ControlValue::AllHigh);
    driver.WriteByte(port.control, ControlValue::SelectLow);
}

} // namespace

void writeModuleRegister(TVicPort& driver, std::string_view portName, std::uint8_t registerAddress,
                         std::uint8_t value)
{
    const PrinterPortRegisters port = printerPortRegisters(portName);
    driver.BeginSequence(port.data);
    latchAddress(driver, port, registerAddress);
    driver.WriteByte(port.data, value);
    driver.WriteByte(port.control, ControlValue::WriteStrobe);
    driver.WriteByte(port.control, ControlValue::SelectLow);
    driver.EndSequence(port.data);
}

std::uint8_t readModuleRegister(TVicPort& driver, std::string_view portName, std::uint8_t registerAddress)
{
    const PrinterPortRegisters port = printerPortRegisters(portName);
    driver.BeginSequence(port.data);
    latchAddress(driver, port, registerAddress);
    driver.WriteByte(port.control, ControlValue::ReadArm);
    driver.WriteByte(port.control, ControlValue::ReadStrobe);
    const std::uint8_t value = driver.ReadByte(port.data);
    driver.WriteByte(port.control, ControlValue::SelectLow);
    driver.EndSequence(port.data);
    return value;
}
