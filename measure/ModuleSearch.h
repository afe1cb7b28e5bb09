// ModuleSearch: the probe of every candidate base address and the report of where a module answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "measure/CounterPoll.h"
#include "measure/ModuleBus.h"
#include "port/ModuleRegisters.h"
#include "port/PortHold.h"

namespace ModuleSearch {
// The report passes through a buffer with room for this many characters.
inline constexpr std::size_t MessageLimit = 100;
// The candidates 0, 4, ... 248: a module above 248 would reach past register 255.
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
    bus.SetPort(ModuleRegisters::registerAddress(base, ModuleRegisters::StopOffset), ModuleRegisters::CommandValue);
    bus.SetPort(ModuleRegisters::registerAddress(base, ModuleRegisters::ResetOffset), ModuleRegisters::CommandValue);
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

// The report of where modules answered, cut to its first MessageLimit characters; or that no module was
// found because the port could not be reached, or that the search did not complete because it could not
// be had, each with the driver's line `portLine` on why, whole.
std::string searchReport(const ModuleSearchResult& result, const std::string& portName, const std::string& portLine);

// The search and its report; the driver's line is asked for only where the report gives it.
template <ReportingModuleBus Bus> std::string searchModules(Bus& bus, const std::string& portName)
{
    const ModuleSearchResult result = findModuleAddresses(bus);
    const bool failed = !result.completed || !result.reached;
    return searchReport(result, portName, failed ? std::string(bus.PortLine()) : std::string());
}
