// PrinterPortBus: the sequences, each bracketed on the driver so that no other program's accesses
// fall inside one.
#include "port/PrinterPortBus.h"

#include "port/VicPort.h"

namespace {

// The common start of both sequences: the register address stands on the data lines when nSelectIn falls.
void latchAddress(TVicPort& driver, PrinterPortRegisters port, std::uint8_t registerAddress)
{
    // The address goes on the data lines first, so it is already there when SelectLow drops
    // nSelectIn.
    driver.WriteByte(port.data, registerAddress);
    driver.WriteByte(port.control, ControlValue::AllHigh);
    driver.WriteByte(port.control, ControlValue::SelectLow);
}

} // namespace

void PrinterPortBus::SetPort(std::uint8_t registerAddress, std::uint8_t value)
{
    if (!driver_)
        return;
    const PrinterPortRegisters port = registers();
    // The result goes unchecked: inside a PortHold this inner bracket only counts, and an unheld
    // port just lets the accesses reach nothing.
    driver_->BeginSequence(port.data);
    latchAddress(*driver_, port, registerAddress);
    driver_->WriteByte(port.data, value);
    // WriteStrobe drops nInit with the value already on the data lines; SelectLow raises it again.
    driver_->WriteByte(port.control, ControlValue::WriteStrobe);
    driver_->WriteByte(port.control, ControlValue::SelectLow);
    driver_->EndSequence(port.data);
}

std::uint8_t PrinterPortBus::ReadPort(std::uint8_t registerAddress)
{
    if (!driver_)
        return QX580_UNDRIVEN;
    const PrinterPortRegisters port = registers();
    driver_->BeginSequence(port.data);
    latchAddress(*driver_, port, registerAddress);
    // ReadArm turns the data lines to input before ReadStrobe lowers nInit, so the module never
    // drives against the port; the byte is read while nInit is low.
    driver_->WriteByte(port.control, ControlValue::ReadArm);
    driver_->WriteByte(port.control, ControlValue::ReadStrobe);
    const std::uint8_t value = driver_->ReadByte(port.data);
    driver_->WriteByte(port.control, ControlValue::SelectLow);
    driver_->EndSequence(port.data);
    return value;
}

// Whatever this returns, EndAction must follow, as PortHold's destructor ensures.
bool PrinterPortBus::BeginAction(PortWait wait) { return !driver_ || driver_->BeginSequence(registers().data, wait); }

void PrinterPortBus::EndAction()
{
    if (driver_)
        driver_->EndSequence(registers().data);
}

std::string PrinterPortBus::PortLine() const { return driver_ ? driver_->PortStatusText(registers().data) : std::string(); }

bool PrinterPortBus::PortReached() const { return driver_ && driver_->PortReachedNow(registers().data); }
