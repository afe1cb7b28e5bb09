// VirtualPort: the C line model's bus at a port address, with the access record.
#include "sim/VirtualPort.h"

#include <stdexcept>

// The line model's clock is built once here, and every bus call of this port uses it.
VirtualPort::VirtualPort(std::uint16_t base, qx580_bus& bus, const SimClock& clock)
    : base_(base), bus_(bus), simClock_(clock), clock_(Qx580Module::modelClock(clock))
{
}

Qx580Module VirtualPort::attach(std::uint8_t baseAddress)
{
    // A null module is taken to mean a full bus.
    const qx580_module* module = qx580_bus_attach(&bus_, baseAddress, &clock_);
    if (!module)
        throw std::length_error("a simulated printer port holds " + std::to_string(QX580_BUS_MODULES) +
                                " modules at most");
    return {*module, simClock_};
}

std::vector<Qx580Module> VirtualPort::modules() const
{
    std::vector<Qx580Module> modules;
    // The wired count is read once. The views point into bus_.modules, in wiring order.
    for (std::size_t i = 0, wired = qx580_bus_wired(&bus_); i < wired; ++i)
        modules.emplace_back(bus_.modules[i], simClock_);
    return modules;
}

void VirtualPort::powerCycle() { qx580_bus_power_cycle(&bus_, &clock_); }

void VirtualPort::write(std::uint16_t address, std::uint8_t value)
{
    // The access is recorded before the damage check, so writes that meet a damaged bus still
    // appear in the record.
    if (recording_)
        record_.push_back({address, value, PortAccess::Kind::Write});
    if (damaged())
        return;
    // Only the data and control registers reach the bus; a write to status, or to any other
    // address, goes nowhere.
    if (address == base_ + QX580_DATA_OFFSET)
        qx580_bus_write_data(&bus_, value);
    else if (address == base_ + QX580_CONTROL_OFFSET)
        qx580_bus_write_control(&bus_, value, &clock_);
}

std::uint8_t VirtualPort::read(std::uint16_t address)
{
    // damaged() runs only for the data register, because && stops early, so the owner hears of
    // damage only on data reads. Status, control and a damaged bus read QX580_UNDRIVEN.
    const std::uint8_t value = address == base_ + QX580_DATA_OFFSET && !damaged() ? qx580_bus_read_data(&bus_, &clock_)
                                                                                   : QX580_UNDRIVEN;
    if (recording_)
        record_.push_back({address, value, PortAccess::Kind::Read});
    return value;
}
