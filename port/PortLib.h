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

// Optional, beside the four, each weak, so that a library without it leaves it null and still serves.

// The state of the printer port that serves the address as one short line ("LPT1: /dev/parport0").
// Copies at most size - 1 bytes of it and a NUL into text and returns the length of the whole line.
__attribute__((weak)) std::int32_t PortStatus(std::uint16_t portAddress, char* text, std::int32_t size);
// Nonzero while the library reaches the printer port that serves the address, so that its reads are
// the port's lines; 0 when it cannot (no device, no access, the port held by another, failing, no
// bench), the library having told why on standard error.
__attribute__((weak)) std::int32_t PortReached(std::uint16_t portAddress);

// The setup that the printer port serving the address rests on, step by step in the order to check
// it, each step one line of SetupStepLines: what the system lists and grants, never a port access.
// Copies as PortStatus does.
__attribute__((weak)) std::int32_t PortSetupSteps(std::uint16_t portAddress, char* text, std::int32_t size);

// The bracket of one user action's bus sequences (a poll tick's four reads, a command, a search) on the
// port that serves the address. A library that shares its ports with other programs holds the port
// from the first to the second, so that no other program's accesses fall between those of the action.
// Brackets nest: only the outermost takes the port, the inner ones count. `patient` is nonzero for an
// action that the user waits for (a search), which waits for the port longer than a tick may (PortWait.h).
// 0 when the port is held by another beyond that wait, or its claim fails, PortStatus then naming why;
// nonzero otherwise (a port that the library cannot reach at all is no holder's: its reads give 0xFF,
// as PortStatus says). Every begin is followed by its end, whatever it returned.
__attribute__((weak)) std::int32_t PortSequenceBegin(std::uint16_t portAddress, std::int32_t patient);
__attribute__((weak)) void PortSequenceEnd(std::uint16_t portAddress);
}

