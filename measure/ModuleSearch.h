// ModuleSearch: the search of every candidate base address and its report of where a module answered.
#pragma once

#include <cstddef>
#include <string>

#include "measure/ModuleProtocol.h"

namespace ModuleSearch {
// The report passes through a buffer with room for this many characters.
inline constexpr std::size_t MessageLimit = 100;
} // namespace ModuleSearch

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
