// SimBench: two virtual printer ports at the legacy addresses and the modules on them.
#include "sim/SimBench.h"

#include <memory>

SimBench::SimBench(const SimClock& clock) : clock_(clock) {}

Qx580Module& SimBench::addModule(VirtualPort& port, std::uint8_t baseAddress)
{
    return port.attach(std::make_unique<Qx580Module>(baseAddress, clock_));
}

VirtualPort* SimBench::portAt(std::uint16_t address)
{
    for (VirtualPort* port : {&lpt1_, &lpt2_})
        if (port->serves(address))
            return port;
    return nullptr;
}
