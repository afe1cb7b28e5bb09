// VirtualPort: registers, line levels and the wired-AND of whoever drives the data lines.
#include "sim/VirtualPort.h"

namespace {
constexpr std::uint16_t DataOffset = 0;
constexpr std::uint16_t ControlOffset = 2;
constexpr std::uint8_t Undriven = 0xFF;
} // namespace

VirtualPort::VirtualPort(std::uint16_t base) : base_(base), lines_(PortLines::fromControl(control_)) {}

Qx580Module& VirtualPort::attach(std::unique_ptr<Qx580Module> module)
{
    modules_.push_back(std::move(module));
    return *modules_.back();
}

std::uint8_t VirtualPort::dataLines() const
{
    if (lines_.pcDrivesData)
        return dataLatch_;
    std::uint8_t levels = Undriven;
    for (const auto& module : modules_)
        if (const auto byte = module->drivenData())
            levels &= *byte; // open-collector style: a driven 0 wins
    return levels;
}

void VirtualPort::write(std::uint16_t address, std::uint8_t value)
{
    if (recording_)
        record_.push_back({address, value, PortAccess::Kind::Write});
    if (address == base_ + DataOffset) {
        dataLatch_ = value;
        // New data under a low nSelectIn is not latched: the module takes its address on the edge only.
    } else if (address == base_ + ControlOffset) {
        setControl(value);
    }
    checkContention();
}

std::uint8_t VirtualPort::read(std::uint16_t address)
{
    const std::uint8_t value = address == base_ + DataOffset ? dataLines() : Undriven;
    if (recording_)
        record_.push_back({address, value, PortAccess::Kind::Read});
    return value;
}

void VirtualPort::setControl(std::uint8_t value)
{
    control_ = value;
    const PortLines before = lines_;
    lines_ = PortLines::fromControl(value);
    const std::uint8_t data = lines_.pcDrivesData ? dataLatch_ : dataLines();
    for (auto& module : modules_)
        module->linesChanged(before, lines_, data);
}

void VirtualPort::checkContention()
{
    int drivers = lines_.pcDrivesData ? 1 : 0;
    for (const auto& module : modules_)
        drivers += module->drivenData() ? 1 : 0;
    if (drivers > 1)
        ++contentionFaults_;
}
