// LinuxPorts: the two printer ports, addressed as 0x378-0x37A and 0x278-0x27A, on ppdev or direct I/O.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "driver/linux/KernelCalls.h"
#include "driver/linux/LptPort.h"

class LinuxPorts {
public:
    using Paths = PortPaths;

    // Unreachable ports are told about on `errors`, one line each at their first use; so is a port that
    // starts failing or is held or removed (once per cause), and once more when it works again.
    LinuxPorts(KernelCalls& kernel, Paths paths, std::ostream& errors);
    ~LinuxPorts();
    LinuxPorts(const LinuxPorts&) = delete;
    LinuxPorts& operator=(const LinuxPorts&) = delete;

    // Touches no port: each is reached at its first use, so a program on LPT2 leaves LPT1's device alone.
    // Always true; harmless to repeat.
    bool open();
    // Data lines back to output, then every device closed; harmless when nothing is open and repeated.
    void close();

    // The bracket of one action's bus sequences on the port that serves the address, nesting; false when
    // the port could not be had.
    bool beginSequence(std::uint16_t address, PortWait wait = PortWait::Brief);
    void endSequence(std::uint16_t address);
    // Addresses that no reached port serves read 0xFF and ignore writes.
    std::uint8_t read(std::uint16_t address);
    void write(std::uint16_t address, std::uint8_t value);
    // One short line on the port that the address belongs to: its device, or why it is not reached or
    // fails now, as the last line on `errors` told it. Reaches the port if it was not yet.
    std::string status(std::uint16_t address);
    // Whether the port that the address belongs to is reached and works, as far as its last use showed.
    bool reached(std::uint16_t address);

    // The steps of the setup of the port that the address belongs to, as SetupStepLines.
    std::string setupSteps(std::uint16_t address);

private:
    LptPort* portAt(std::uint16_t address);

    KernelCalls& kernel_;
    Paths paths_;
    LptPort lpt1_;
    LptPort lpt2_;
};
