// The driver library for real printer ports on Linux: the four port functions on ppdev or direct I/O.
#include <iostream>

#include "driver/linux/LinuxPorts.h"
#include "driver/linux/SystemKernelCalls.h"
#include "port/PortLib.h"
#include "port/StatusCopy.h"

namespace {

LinuxPorts& ports()
{
    static SystemKernelCalls kernel;
    static LinuxPorts printerPorts(kernel, {}, std::cerr);
    return printerPorts;
}

} // namespace

extern "C" {

std::int32_t OpenTVicPort() { return ports().open() ? 1 : 0; }

void CloseTVicPort() { ports().close(); }

std::uint32_t ReadPort(std::uint16_t portAddress) { return ports().read(portAddress); }

void WritePort(std::uint16_t portAddress, std::uint8_t value) { ports().write(portAddress, value); }

std::int32_t PortStatus(std::uint16_t portAddress, char* text, std::int32_t size)
{
    return copyStatus(ports().status(portAddress), text, size);
}

} // extern "C"
