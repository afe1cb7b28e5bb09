// DirectIoPort: inb and outb at the port's three registers; the control register takes bit 5 itself.
#include "driver/linux/DirectIoPort.h"

#include "port/qx580_bus.h"

std::unique_ptr<DirectIoPort> DirectIoPort::open(KernelCalls& kernel, std::uint16_t base)
{
    // A negative result means the process may not use the port instructions on these registers, so
    // no port object is made and the caller gets null.
    if (kernel.ioperm(base, QX580_PORT_REGISTERS, true) < 0)
        return nullptr;
    return std::unique_ptr<DirectIoPort>(new DirectIoPort(kernel, base));
}

void DirectIoPort::writeData(std::uint8_t value) { kernel_.outb(value, base_ + QX580_DATA_OFFSET); }

void DirectIoPort::writeControl(std::uint8_t value)
{
    // The last control value is kept so that close can send it back with only the reverse bit
    // changed.
    control_ = value;
    kernel_.outb(value, base_ + QX580_CONTROL_OFFSET);
}

std::uint8_t DirectIoPort::read(std::uint16_t offset) { return kernel_.inb(base_ + offset); }

void DirectIoPort::close()
{
    // A repeated close sends nothing and leaves the I/O permission alone.
    if (closed_)
        return;
    closed_ = true;
    // Clears the reverse bit while keeping the other control bits last written, then gives up the
    // permission taken at open.
    kernel_.outb(static_cast<std::uint8_t>(control_ & ~QX580_CONTROL_REVERSE), base_ + QX580_CONTROL_OFFSET);
    kernel_.ioperm(base_, QX580_PORT_REGISTERS, false);
}
