// LinuxPorts: each port address to the printer port that serves it.
#include "driver/linux/LinuxPorts.h"

#include "driver/linux/LinuxSetup.h"
#include "driver/linux/PortCauses.h"
#include "port/qx580_bus.h"

LinuxPorts::LinuxPorts(KernelCalls& kernel, Paths paths, std::ostream& errors)
    : kernel_(kernel), paths_(std::move(paths)), lpt1_("LPT1", QX580_LPT1_BASE, kernel, paths_, errors),
      lpt2_("LPT2", QX580_LPT2_BASE, kernel, paths_, errors)
{
}

// Closing here lets each port close its backend before the ports go.
LinuxPorts::~LinuxPorts() { close(); }

bool LinuxPorts::open()
{
    // Each port gets the other as its sibling, so the two never take up the same parport device;
    // no device is touched here.
    lpt1_.open(lpt2_);
    lpt2_.open(lpt1_);
    return true;
}

void LinuxPorts::close()
{
    lpt1_.close();
    lpt2_.close();
}

LptPort* LinuxPorts::portAt(std::uint16_t address)
{
    // Only the three registers of LPT1 or of LPT2 match; any other address gets null.
    for (LptPort* port : {&lpt1_, &lpt2_})
        if (port->serves(address))
            return port;
    return nullptr;
}

bool LinuxPorts::beginSequence(std::uint16_t address, PortWait wait)
{
    LptPort* port = portAt(address);
    // An address that no port serves has no claim to refuse, so its bracket counts as begun and
    // gives true.
    return !port || port->beginSequence(wait);
}

void LinuxPorts::endSequence(std::uint16_t address)
{
    if (LptPort* port = portAt(address))
        port->endSequence();
}

std::uint8_t LinuxPorts::read(std::uint16_t address)
{
    LptPort* port = portAt(address);
    // An address that no port serves reads the undriven value.
    return port ? port->read(address) : QX580_UNDRIVEN;
}

void LinuxPorts::write(std::uint16_t address, std::uint8_t value)
{
    if (LptPort* port = portAt(address))
        port->write(address, value);
}

std::string LinuxPorts::status(std::uint16_t address)
{
    if (LptPort* port = portAt(address))
        return port->status();
    // The status of an unserved address names that address.
    return PortCauses::noPortAt(address);
}

std::string LinuxPorts::setupSteps(std::uint16_t address)
{
    // The steps come from the serving port's legacy base, whichever device serves it; an address
    // that no port serves gives one failed step naming it.
    if (const LptPort* port = portAt(address))
        return SetupStepLines::of(linuxSetup(kernel_, paths_, port->legacyBase()));
    return SetupStepLines::of({{false, PortCauses::noPortAt(address)}});
}

bool LinuxPorts::reached(std::uint16_t address)
{
    LptPort* port = portAt(address);
    // False both for an unserved address and for a port that is not usable or has failed since it
    // last worked.
    return port && port->reached();
}
