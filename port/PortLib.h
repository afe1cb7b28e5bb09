// The port-I/O driver library's door, the program's only way to the I/O ports: its four functions, and
// the one table of what the library is and what else it offers.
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

// Which library the program is linked with, and its functions beside the four, each null where the
// library has none: a library with the four alone still serves.
struct PortLibTable {
    // The library's build name ("qx580port-linux"), for people and tests.
    const char* name;
    // True for the simulated bench, false for hardware.
    bool simulated;

    // The state of the printer port that serves the address as one short line ("LPT1: /dev/parport0").
    // Copies at most size - 1 bytes of it and a NUL into text and returns the length of the whole line.
    std::int32_t (*status)(std::uint16_t portAddress, char* text, std::int32_t size);
    // Nonzero while the library reaches the printer port that serves the address, so that its reads are
    // the port's lines; 0 when it cannot (no device, no access, the port held by another, failing, no
    // bench), the library having told why on standard error.
    std::int32_t (*reached)(std::uint16_t portAddress);
    // The setup that the printer port serving the address rests on, step by step in the order to check
    // it, each step one line of the text: what the system lists and grants, never a port access.
    // Copies as status does.
    std::int32_t (*setupSteps)(std::uint16_t portAddress, char* text, std::int32_t size);

    // The bracket of one user action's bus sequences (a poll tick's four reads, a command, a search) on
    // the port that serves the address. A library that shares its ports with other programs holds the
    // port from the first to the second, so that no other program's accesses fall between those of the
    // action. Brackets nest: only the outermost takes the port, the inner ones count. `patient` is
    // nonzero for an action that the user waits for (a search), which waits for the port longer than a
    // tick may (PortWait.h). 0 when the port is held by another beyond that wait, or its claim fails,
    // status then naming why; nonzero otherwise (a port that the library cannot reach at all is no
    // holder's: its reads give 0xFF, as status says). Every begin is followed by its end, whatever it
    // returned.
    std::int32_t (*sequenceBegin)(std::uint16_t portAddress, std::int32_t patient);
    void (*sequenceEnd)(std::uint16_t portAddress);

    // The simulated bench's own, which no other library has. The bench outlives the program: every
    // simulated program of the user shares it.

    // The rate error in ppm of the modules' crystal for a bench that this process makes or power-cycles;
    // called before OpenTVicPort. A bench that is already there keeps its rate (the library says so).
    void (*benchCrystalPpm)(double ppm);
    // Powers the bench off and on: every module counts from 0 again, as at its first power-on, at the
    // rate of benchCrystalPpm, else of the environment's QX580_SIM_PPM, else the bench's own. Nonzero
    // when done; 0 when there is no bench to reach (the library has said why on standard error).
    std::int32_t (*benchPowerCycle)();
};

// The library's table, the same constant for the life of the process.
const PortLibTable* PortLibrary();
}
