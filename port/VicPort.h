// TVicPort: the driver object through which every I/O port access of the program goes.
#pragma once

#include <cstdint>
#include <string>

#include "port/PortWait.h"

// True where the driver library that the program is linked with is the simulated one, as its table says.
// The two builds of each program differ only in that library.
bool simulatedDriverLibrary();

// The library takes no handle, so its open state belongs to the process: the program makes one of these.
class TVicPort {
public:
    TVicPort() = default;
    TVicPort(const TVicPort&) = delete;
    TVicPort& operator=(const TVicPort&) = delete;
    // Closes the library whatever Opened holds, so a failed or never-made open is closed too.
    ~TVicPort();

    // Reaches the library only while not open; returns Opened.
    bool OpenDriver();
    // Reaches the library only while open.
    void CloseDriver();
    // One library call each, whether or not the driver is open.
    std::uint8_t ReadByte(std::uint16_t portAddress);
    void WriteByte(std::uint16_t portAddress, std::uint8_t value);
    // Whether the library reaches the port that serves the address; true where it cannot tell.
    bool PortReachedNow(std::uint16_t portAddress);
    // The library's line about the port that serves the address; empty when the library has no such query.
    std::string PortStatusText(std::uint16_t portAddress);
    // The library's steps of the setup of the port that serves the address; empty when it has no such query.
    std::string SetupStepsText(std::uint16_t portAddress);
    // Around one action's bus sequences on the port that serves the address, nesting; false when the port
    // could not be had. Nothing, and true, where the library has no bracket.
    bool BeginSequence(std::uint16_t portAddress, PortWait wait = PortWait::Brief);
    void EndSequence(std::uint16_t portAddress);

    bool Opened = false;
};
