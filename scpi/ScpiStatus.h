// ScpiStatus: the STATus subsystem that every SCPI instrument has, on the asking client's own registers.
#pragma once

#include <cstdint>
#include <span>

#include "scpi/ScpiCommand.h"

// OPERation's bits that SCPI itself names; the instrument sets them in its condition.
namespace ScpiOperation {
inline constexpr std::uint16_t Measuring = 1 << 4;
} // namespace ScpiOperation

// STATus:OPERation[:EVENt]?, :CONDition?, :ENABle and :ENABle?, the same for STATus:QUEStionable, and
// STATus:PRESet, for an instrument's table.
std::span<const ScpiCommand> scpiStatusCommands();
