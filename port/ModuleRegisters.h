// The QX-580 register map: offsets from the module base address, always taken modulo 256.
#pragma once

#include <cstdint>

#include "port/qx580_bus.h"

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
