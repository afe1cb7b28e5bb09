// The simulated driver library's door: the four port functions and the library's table, bench functions
// and all, with C linkage, on the simulated printer ports of the user's bench, which every simulated
// program maps.
#include "driver/sim/SimDriver.h"

#include <utility>

#include "driver/sim/SimPorts.h"
#include "port/PortLib.h"
#include "port/StatusCopy.h"

namespace {
// Made as the library loads, so that no port access pays for a check of a first use.
SimPorts ports;

// One bench holds both ports: the bracket holds it whatever the address.
std::int32_t sequenceBegin(std::uint16_t, std::int32_t patient)
{
    return ports.beginSequence(portWaitOf(patient)) ? 1 : 0;
}

void sequenceEnd(std::uint16_t) { ports.endSequence(); }

std::int32_t status(std::uint16_t, char* text, std::int32_t size) { return copyStatus(ports.status(), text, size); }

std::int32_t setupSteps(std::uint16_t, char* text, std::int32_t size)
{
    return copyStatus(ports.setupSteps(), text, size);
}

std::int32_t reached(std::uint16_t) { return ports.reached() ? 1 : 0; }

void benchCrystalPpm(double ppm) { ports.askPpm(ppm); }

std::int32_t benchPowerCycle() { return ports.powerCycle() ? 1 : 0; }

constexpr PortLibTable table{.name = "qx580port-sim",
                             .simulated = true,
                             .status = status,
                             .reached = reached,
                             .setupSteps = setupSteps,
                             .sequenceBegin = sequenceBegin,
                             .sequenceEnd = sequenceEnd,
                             .benchCrystalPpm = benchCrystalPpm,
                             .benchPowerCycle = benchPowerCycle};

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

const PortLibTable* PortLibrary() { return &table; }

} // extern "C"
