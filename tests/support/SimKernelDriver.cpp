// SimKernelDriver: the library's door onto the LinuxPorts that a test set up, as the Linux build's door is
// onto the ports of the real kernel.
#include "SimKernelDriver.h"

#include "driver/linux/LinuxPorts.h"
#include "port/PortLib.h"
#include "port/StatusCopy.h"

namespace {
LinuxPorts* ports = nullptr;
}

void SimKernelDriver::use(LinuxPorts* linuxPorts) { ports = linuxPorts; }

extern "C" {

std::int32_t OpenTVicPort() { return ports && ports->open() ? 1 : 0; }

void CloseTVicPort()
{
    if (ports)
        ports->close();
}

std::uint32_t ReadPort(std::uint16_t portAddress) { return ports ? ports->read(portAddress) : 0xFFu; }

void WritePort(std::uint16_t portAddress, std::uint8_t value)
{
    if (ports)
        ports->write(portAddress, value);
}

std::int32_t PortStatus(std::uint16_t portAddress, char* text, std::int32_t size)
{
    return copyStatus(ports ? ports->status(portAddress) : std::string(), text, size);
}

} // extern "C"
