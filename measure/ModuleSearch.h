// ModuleSearch: the probe of every candidate base address and the report of where a module answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class PrinterPortBus;

namespace ModuleSearch {
// The report passes through a buffer with room for this many characters.
inline constexpr std::size_t MessageLimit = 100;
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
bool answersAt(PrinterPortBus& bus, std::uint8_t base);
// Probes each candidate (0, 4, ... 248), the port held for the whole search, which waits for it longer
// than a tick.
ModuleSearchResult findModuleAddresses(PrinterPortBus& bus);
// The same probes; returns the report of where modules answered, cut to its first MessageLimit
// characters, or, when the port could not be had or reached, that the search did not complete and the
// driver's line on why.
std::string searchModules(PrinterPortBus& bus, const std::string& portName);
