// ModuleSearch: the probe of every candidate base address and the report of where a module answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class RegisterBus;

namespace ModuleSearch {
// The report passes through a buffer with room for this many characters.
inline constexpr std::size_t MessageLimit = 100;
} // namespace ModuleSearch

// Stops and resets each candidate (0, 4, ... 248) and takes four zero count bytes as a module;
// returns the base addresses that answered, in ascending order.
std::vector<std::uint8_t> findModuleAddresses(RegisterBus& bus);
// The same probes; returns the report, cut to its first MessageLimit characters.
std::string searchModules(RegisterBus& bus, const std::string& portName);
