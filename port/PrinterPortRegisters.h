// PrinterPortRegisters: the registers of the two PC printer ports that carry the module bus, and the
// control register values of its sequences.
#pragma once

#include <cstdint>
#include <string_view>

#include "port/qx580_bus.h"

struct PrinterPortRegisters {
    std::uint16_t data;
    std::uint16_t control;
    // "LPT1" or "LPT2", as the program's lines name the port.
    std::string_view name;
};

// The control register values of the sequences, by the lines they set: nStrobe stays high throughout.
namespace ControlValue {
// 0x04: every line high, the data lines driven
inline constexpr std::uint8_t AllHigh = QX580_CONTROL_INIT;
// 0x0C: nSelectIn low
inline constexpr std::uint8_t SelectLow = QX580_CONTROL_INIT | QX580_CONTROL_SELECT;
// 0x08: nInit low too
inline constexpr std::uint8_t WriteStrobe = QX580_CONTROL_SELECT;
// 0x2E: the data lines turned to input, nAutoFd low
inline constexpr std::uint8_t ReadArm = QX580_CONTROL_REVERSE | QX580_CONTROL_SELECT | QX580_CONTROL_INIT | QX580_CONTROL_AUTOFD;
// 0x2A: nInit low while nAutoFd is
inline constexpr std::uint8_t ReadStrobe = QX580_CONTROL_REVERSE | QX580_CONTROL_SELECT | QX580_CONTROL_AUTOFD;
} // namespace ControlValue

inline constexpr PrinterPortRegisters Lpt1Registers{QX580_LPT1_BASE, QX580_LPT1_BASE + QX580_CONTROL_OFFSET, "LPT1"};
inline constexpr PrinterPortRegisters Lpt2Registers{QX580_LPT2_BASE, QX580_LPT2_BASE + QX580_CONTROL_OFFSET, "LPT2"};

// Exactly "LPT2" (case and length matter) picks the second port; every other name, the empty one too, the first.
constexpr PrinterPortRegisters printerPortRegisters(std::string_view portName)
{
    return portName == "LPT2" ? Lpt2Registers : Lpt1Registers;
}
