// PortBackend: one way into a printer port's registers, a small table of operations as the kernel's
// parport_operations are.
#pragma once

#include <cstdint>

#include "port/PortWait.h"

class PortBackend {
public:
    virtual ~PortBackend() = default;

    // Takes the port for one action's bus sequences, or for one access outside them, waiting for another
    // holder as `wait` allows; false, with the cause told, where it cannot be had now. Accesses are made
    // only while the port is taken.
    virtual bool claim(PortWait wait) = 0;
    virtual void release() = 0;
    virtual void writeData(std::uint8_t value) = 0;
    // The whole control register: bits 0-3 set the lines, bit 5 turns the data lines to input.
    virtual void writeControl(std::uint8_t value) = 0;
    // The data, status or control register by its offset from the port's base.
    virtual std::uint8_t read(std::uint16_t offset) = 0;
    // The port was removed: it serves nothing more, and the cause has been told.
    virtual bool gone() const = 0;
    // The data lines back to output, then the port let go for good.
    virtual void close() = 0;
};
