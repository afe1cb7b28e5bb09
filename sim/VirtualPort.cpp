// VirtualPort: the C line model's bus at a port address, with the access record.
#include "sim/VirtualPort.h"

VirtualPort::VirtualPort(std::uint16_t base) : base_(base) { qx580_bus_init(&bus_, nullptr, 0); }

Qx580Module& VirtualPort::attach(std::unique_ptr<Qx580Module> module)
{
    modules_.push_back(std::move(module));
    cores_.push_back(modules_.back()->core());
    bus_.modules = cores_.data();
    bus_.module_count = cores_.size();
    return *modules_.back();
}

void VirtualPort::write(std::uint16_t address, std::uint8_t value)
{
    if (recording_)
        record_.push_back({address, value, PortAccess::Kind::Write});
    if (address == base_ + QX580_DATA_OFFSET)
        qx580_bus_write_data(&bus_, value);
    else if (address == base_ + QX580_CONTROL_OFFSET)
        qx580_bus_write_control(&bus_, value);
}

std::uint8_t VirtualPort::read(std::uint16_t address)
{
    const std::uint8_t value = address == base_ + QX580_DATA_OFFSET ? qx580_bus_read_data(&bus_) : QX580_UNDRIVEN;
    if (recording_)
        record_.push_back({address, value, PortAccess::Kind::Read});
    return value;
}
