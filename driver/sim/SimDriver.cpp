// The simulated driver library's door: the port functions and the bench's, with C linkage, on the
// simulated printer ports of the user's bench, which every simulated program maps.
#include "driver/sim/SimDriver.h"

#include <utility>

#include "driver/sim/SimPorts.h"
#include "port/PortLib.h"
#include "port/SimBenchLib.h"
#include "port/StatusCopy.h"

namespace {
// Made as the library loads, so that no port access pays for a check of a first use.
SimPorts ports;
} // namespace

namespace SimDriver {
SimBench& bench() { return ports.bench(); }
void replaceBench(std::unique_ptr<SimBench> bench) { ports.useOwn(std::move(bench)); }
void spendOnEachAccess(SimClock::Duration busTime, std::function<void(SimClock::Duration)> spend)
{
    ports.spendOnEachAccess(busTime, std::move(spend));
}
bool isOpen() { return ports.isOpen(); }
} // namespace SimDriver

extern "C" {

std::int32_t OpenTVicPort()
{
    ports.open();
    return 1;
}

void CloseTVicPort() { ports.close(); }

std::uint32_t ReadPort(std::uint16_t portAddress) { return ports.read(portAddress); }

void WritePort(std::uint16_t portAddress, std::uint8_t value) { ports.write(portAddress, value); }

// One bench holds both ports: the bracket holds it whatever the address.
std::int32_t PortSequenceBegin(std::uint16_t, std::int32_t patient)
{
    return ports.beginSequence(portWaitOf(patient)) ? 1 : 0;
}

void PortSequenceEnd(std::uint16_t) { ports.endSequence(); }

std::int32_t PortStatus(std::uint16_t, char* text, std::int32_t size) { return copyStatus(ports.status(), text, size); }

std::int32_t PortSetupSteps(std::uint16_t, char* text, std::int32_t size)
{
    return copyStatus(ports.setupSteps(), text, size);
}

std::int32_t PortReached(std::uint16_t) { return ports.reached() ? 1 : 0; }

void SimBenchCrystalPpm(double ppm) { ports.askPpm(ppm); }

std::int32_t SimBenchPowerCycle() { return ports.powerCycle() ? 1 : 0; }

} // extern "C"
