// The driver library for real printer ports on Linux: the four port functions on ppdev or direct I/O.
#include <exception>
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

// The caller knows these functions as C: an exception must not cross them. One that arrives is told,
// and the function gives the result of an unreachable port.
template <class Call> void guarded(Call call) noexcept
{
    try {
        call();
    } catch (const std::exception& error) {
        std::cerr << "qx580 driver: " << error.what() << std::endl;
    } catch (...) {
        std::cerr << "qx580 driver: unknown failure" << std::endl;
    }
}

} // namespace

extern "C" {

std::int32_t OpenTVicPort()
{
    std::int32_t opened = 0;
    guarded([&] { opened = ports().open() ? 1 : 0; });
    return opened;
}

void CloseTVicPort()
{
    guarded([] { ports().close(); });
}

std::uint32_t ReadPort(std::uint16_t portAddress)
{
    std::uint32_t value = 0xFF;
    guarded([&] { value = ports().read(portAddress); });
    return value;
}

void WritePort(std::uint16_t portAddress, std::uint8_t value)
{
    guarded([&] { ports().write(portAddress, value); });
}

std::int32_t PortStatus(std::uint16_t portAddress, char* text, std::int32_t size)
{
    std::int32_t length = copyStatus({}, text, size);
    guarded([&] { length = copyStatus(ports().status(portAddress), text, size); });
    return length;
}

} // extern "C"
