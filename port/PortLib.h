// The four functions of the port-I/O driver library: the program's only door to the I/O ports.
#pragma once

#include <cstdint>

extern "C" {
// Nonzero when the driver is open.
std::int32_t OpenTVicPort();
// Harmless when nothing is open and when called twice in a row.
void CloseTVicPort();
// The byte present at the port address; callers use only the low 8 bits.
std::uint32_t ReadPort(std::uint16_t portAddress);
// Puts the value on the port address.
void WritePort(std::uint16_t portAddress, std::uint8_t value);
}
