// Qx580Module: the C line model's module on a SimClock.
#include "sim/Qx580Module.h"

namespace {
std::uint64_t elapsedNs(const void* clock)
{
    return static_cast<std::uint64_t>(static_cast<const SimClock*>(clock)->elapsed().count());
}
} // namespace

Qx580Module::Qx580Module(std::uint8_t baseAddress, const SimClock& clock)
{
    qx580_module_init(&core_, baseAddress, qx580_clock{elapsedNs, &clock});
}
