// PrinterPort: the register write and read sequences of the module bus over one PC printer port.
#pragma once

#include <cstdint>
#include <string_view>

class TVicPort;

struct PrinterPortRegisters {
    std::uint16_t data;
    std::uint16_t control;
};

// Control register values. Bit 0 drives nStrobe, bit 1 nAutoFd, bit 3 nSelectIn (all three inverted by the
// port), bit 2 nInit, bit 5 turns the data lines into inputs.
namespace ControlValue {
inline constexpr std::uint8_t AllHigh = 0x04;
inline constexpr std::uint8_t SelectLow = 0x0C;
inline constexpr std::uint8_t WriteStrobe = 0x08;
inline constexpr std::uint8_t ReadArm = 0x2E;
inline constexpr std::uint8_t ReadStrobe = 0x2A;
} // namespace ControlValue

inline constexpr PrinterPortRegisters Lpt1Registers{0x378, 0x37A};
inline constexpr PrinterPortRegisters Lpt2Registers{0x278, 0x27A};

// Exactly "LPT2" (case and length matter) picks the second port; every other name, the empty one too, the first.
PrinterPortRegisters printerPortRegisters(std::string_view portName);

// Six accesses: the address is latched on the fall of nSelectIn, the value taken on the fall of nInit.
void writeModuleRegister(TVicPort& driver, std::string_view portName, std::uint8_t registerAddress,
                         std::uint8_t value);
// Seven accesses: the data lines turn to input, the module drives them while nInit is low, and the
// port is handed back with the data lines driven.
std::uint8_t readModuleRegister(TVicPort& driver, std::string_view portName, std::uint8_t registerAddress);
