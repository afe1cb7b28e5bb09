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

// Optional, beside the four: the state of the printer port that serves the address as one short line
// ("LPT1: /dev/parport0"). Copies at most size - 1 bytes of it and a NUL into text and returns the length
// of the whole line. Weak, so that a library without it leaves it null and still serves.
__attribute__((weak)) std::int32_t PortStatus(std::uint16_t portAddress, char* text, std::int32_t size);
}
