// ModuleBus: what the module's protocol asks of a register bus, so that the poll, the commands and the
// search are written once for every bus that offers it.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>

#include "port/PortWait.h"

// Register writes and reads by register address, and the bracket of one user action around them
// (BeginAction false when the port could not be had, brackets nesting). The printer-port bus offers it,
// and so does the window through its own SetPort and ReadPort: each in its own right, with no interface
// between them, so a template over the bus serves both.
template <class Bus>
concept ModuleBus = requires(Bus& bus, std::uint8_t registerAddress, std::uint8_t value, PortWait wait) {
    bus.SetPort(registerAddress, value);
    { bus.ReadPort(registerAddress) } -> std::same_as<std::uint8_t>;
    { bus.BeginAction(wait) } -> std::same_as<bool>;
    bus.EndAction();
};

// A bus that can also say whether its driver reaches the port, and give the driver's line on it: a search
// tells an unreached port from one without modules by them.
template <class Bus>
concept ReportingModuleBus = ModuleBus<Bus> && requires(const Bus& bus) {
    { bus.PortReached() } -> std::same_as<bool>;
    { bus.PortLine() } -> std::convertible_to<std::string>;
};
