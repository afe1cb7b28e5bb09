// ModuleProtocol: how a program speaks to a QX-580 on its register bus: the register map, the count's
// four reads, the three commands and the probe of a search, each written once over any bus that offers
// SetPort and ReadPort (the printer-port bus, and the window through its own).
#pragma once

#include <cstdint>
#include <vector>

#include "measure/ModuleBus.h"
#include "port/PortHold.h"
#include "port/qx580_bus.h"

// The register map: offsets from the module base address, always taken modulo 256. The facts are
// qx580_bus.h's, which the line model and the kernel driver share.
namespace ModuleRegisters {

// Reading offsets 0 to 3 gives the count bytes, lowest first.
inline constexpr int CountBytes = QX580_COUNT_BYTES;
// A write of the value 0 at these offsets is the command; the address alone says which.
inline constexpr std::uint8_t StopOffset = QX580_STOP_OFFSET;
inline constexpr std::uint8_t StartOffset = QX580_START_OFFSET;
inline constexpr std::uint8_t ResetOffset = QX580_RESET_OFFSET;
inline constexpr std::uint8_t CommandValue = QX580_COMMAND_VALUE;
// Undriven data lines read 1, so four 0xFF bytes are what the bus gives when no module answers.
inline constexpr std::uint32_t UnansweredCount = 0xFFFFFFFFu;

// The 8-bit sum wraps from 255 to 0, so no higher bits reach the port.
constexpr std::uint8_t registerAddress(std::uint8_t base, std::uint8_t offset)
{
    return static_cast<std::uint8_t>(base + offset);
}

} // namespace ModuleRegisters

// The count: the four count bytes, the register at `base` lowest; each read once, taken as it comes, the
// port held for the four.
template <ModuleBus Bus> std::uint32_t readCount(Bus& bus, std::uint8_t base)
{
    const PortHold hold(bus, PortWait::Brief);
    std::uint32_t count = 0;
    for (int offset = 0; offset < ModuleRegisters::CountBytes; ++offset) {
        const auto address = ModuleRegisters::registerAddress(base, static_cast<std::uint8_t>(offset));
        count |= static_cast<std::uint32_t>(bus.ReadPort(address)) << (8 * offset);
    }
    return count;
}

// The commands: Start, Stop and Reset, each one register write.
enum class ModuleCommand { Start, Stop, Reset };

// The command's register, as an offset from the module base address.
std::uint8_t commandOffset(ModuleCommand command);

// Writes the command's register of the module at `moduleAddress`: the value 0, the address alone saying
// which command it is.
template <ModuleBus Bus> void sendModuleCommand(ModuleCommand command, Bus& bus, std::uint8_t moduleAddress)
{
    bus.SetPort(ModuleRegisters::registerAddress(moduleAddress, commandOffset(command)), ModuleRegisters::CommandValue);
}

// The search: the candidates 0, 4, ... 248, a module above 248 reaching past register 255.
namespace ModuleSearch {
inline constexpr int CandidateStep = 4;
inline constexpr int CandidateEnd = 252;
} // namespace ModuleSearch

struct ModuleSearchResult {
    // The base addresses that answered, in ascending order.
    std::vector<std::uint8_t> found;
    // False when the port could not be had for the search: nothing was probed.
    bool completed = true;
    // False when nothing answered and the driver does not reach the port: the probes reached no module,
    // whether or not one is there, and the driver library has said why.
    bool reached = true;
};

// The probe of one candidate: stopped and reset, a module there reads four zero count bytes.
template <ModuleBus Bus> bool answersAt(Bus& bus, std::uint8_t base)
{
    sendModuleCommand(ModuleCommand::Stop, bus, base);
    sendModuleCommand(ModuleCommand::Reset, bus, base);
    return readCount(bus, base) == 0;
}

// Probes each candidate, the port held for the whole search, which waits for it longer than a tick.
template <ReportingModuleBus Bus> ModuleSearchResult findModuleAddresses(Bus& bus)
{
    // One claim for all the candidates: a print job then waits once, for the whole search, rather than
    // between every two candidates, and the search either runs whole or not at all.
    const PortHold hold(bus, PortWait::Patient);
    if (!hold.got())
        return {{}, false};
    std::vector<std::uint8_t> found;
    for (int candidate = 0; candidate < ModuleSearch::CandidateEnd; candidate += ModuleSearch::CandidateStep) {
        const auto base = static_cast<std::uint8_t>(candidate);
        if (answersAt(bus, base))
            found.push_back(base);
    }
    // asked after the probes: a driver opens a port's device at its first use
    return {found, true, !found.empty() || bus.PortReached()};
}
