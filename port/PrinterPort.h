// PrinterPort: the register write and read sequences of the module bus over one PC printer port.
#pragma once

#include <cstdint>
#include <string_view>

#include "port/qx580_bus.h"

class TVicPort;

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
PrinterPortRegisters printerPortRegisters(std::string_view portName);

// Six accesses: the address is latched on the fall of nSelectIn, the value taken on the fall of nInit.
void writeModuleRegister(TVicPort& driver, std::string_view portName, std::uint8_t registerAddress,
                         std::uint8_t value);
// Seven accesses: the data lines turn to input, the module drives them while nInit is low, and the
// port is handed back with the data lines driven.
std::uint8_t readModuleRegister(TVicPort& driver, std::string_view portName, std::uint8_t registerAddress);
