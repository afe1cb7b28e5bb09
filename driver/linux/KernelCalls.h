// KernelCalls: the system calls and port instructions the Linux driver makes, behind one seam for tests.
#pragma once

#include <cstdint>

class KernelCalls {
public:
    virtual ~KernelCalls() = default;
    // Each returns 0 (or the descriptor) on success and -errno on failure.
    virtual int openDevice(const char* path) = 0;
    virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual void closeDevice(int fd) = 0;
    // Direct I/O, where the process already has the right to it.
    virtual int ioperm(std::uint16_t from, int count, bool on) = 0;
    virtual std::uint8_t inb(std::uint16_t port) = 0;
    virtual void outb(std::uint8_t value, std::uint16_t port) = 0;
};
