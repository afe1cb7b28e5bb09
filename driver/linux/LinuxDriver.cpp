// The driver library's door: the four port functions and the library's table, with C linkage, on the
// ports that LinuxDriver::ports gives.
#include "driver/linux/LinuxDriver.h"

#include <exception>
#include <iostream>

#include "driver/linux/LinuxPorts.h"
#include "port/PortLib.h"
#include "port/StatusCopy.h"
#include "port/qx580_bus.h"

namespace {

// The caller knows these functions as C: an exception must not cross them. One that arrives is told,
// and the function gives the result of an unreachable port.
template <class Call> void guarded(Call call) noexcept
{
    try {
        if (LinuxPorts* ports = LinuxDriver::ports())
            call(*ports);
    } catch (const std::exception& error) {
        std::cerr << "qx580 driver: " << error.what() << std::endl;
    } catch (...) {
        std::cerr << "qx580 driver: unknown failure" << std::endl;
    }
}

std::int32_t sequenceBegin(std::uint16_t portAddress, std::int32_t patient)
{
    std::int32_t got = 1;
    guarded([&](LinuxPorts& ports) {
        got = ports.beginSequence(portAddress, portWaitOf(patient)) ? 1 : 0;
    });
    return got;
}

void sequenceEnd(std::uint16_t portAddress)
{
    guarded([&](LinuxPorts& ports) { ports.endSequence(portAddress); });
}

std::int32_t status(std::uint16_t portAddress, char* text, std::int32_t size)
{
    std::int32_t length = copyStatus({}, text, size);
    guarded([&](LinuxPorts& ports) { length = copyStatus(ports.status(portAddress), text, size); });
    return length;
}

std::int32_t setupSteps(std::uint16_t portAddress, char* text, std::int32_t size)
{
    std::int32_t length = copyStatus({}, text, size);
    guarded([&](LinuxPorts& ports) { length = copyStatus(ports.setupSteps(portAddress), text, size); });
    return length;
}

std::int32_t reached(std::uint16_t portAddress)
{
    std::int32_t got = 0;
    guarded([&](LinuxPorts& ports) { got = ports.reached(portAddress) ? 1 : 0; });
    return got;
}

// The bench's functions are the simulated library's alone.
constexpr PortLibTable table{.name = "qx580port-linux",
                             .simulated = false,
                             .status = status,
                             .reached = reached,
                             .setupSteps = setupSteps,
                             .sequenceBegin = sequenceBegin,
                             .sequenceEnd = sequenceEnd,
                             .benchCrystalPpm = nullptr,
                             .benchPowerCycle = nullptr};

} // namespace

extern "C" {

std::int32_t OpenTVicPort()
{
    std::int32_t opened = 0;
    guarded([&](LinuxPorts& ports) { opened = ports.open() ? 1 : 0; });
    return opened;
}

void CloseTVicPort()
{
    guarded([](LinuxPorts& ports) { ports.close(); });
}

std::uint32_t ReadPort(std::uint16_t portAddress)
{
    std::uint32_t value = QX580_UNDRIVEN;
    guarded([&](LinuxPorts& ports) { value = ports.read(portAddress); });
    return value;
}

void WritePort(std::uint16_t portAddress, std::uint8_t value)
{
    guarded([&](LinuxPorts& ports) { ports.write(portAddress, value); });
}

const PortLibTable* PortLibrary() { return &table; }

} // extern "C"
