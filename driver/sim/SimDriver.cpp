// The driver library of the demo program: the four port functions on simulated printer ports.
#include "driver/sim/SimDriver.h"

#include "port/PortLib.h"
#include "port/StatusCopy.h"

namespace {

struct DriverState {
    SteadySimClock realClock;
    std::unique_ptr<SimBench> bench;
    bool open = false;
};

DriverState& state()
{
    static DriverState driver;
    if (!driver.bench)
        driver.bench = SimDriver::demoBench(driver.realClock);
    return driver;
}

// Like a real driver, a closed one reaches no port: reads give undriven lines and writes go nowhere.
VirtualPort* reachablePort(std::uint16_t address)
{
    DriverState& driver = state();
    return driver.open ? driver.bench->portAt(address) : nullptr;
}

} // namespace

namespace SimDriver {

std::unique_ptr<SimBench> demoBench(const SimClock& clock)
{
    auto bench = std::make_unique<SimBench>(clock);
    bench->addModule(bench->lpt1(), 132);
    bench->addModule(bench->lpt2(), 0);
    bench->addModule(bench->lpt2(), 4);
    // The program polls for as long as it runs: a record of every access would grow without end.
    bench->lpt1().setRecording(false);
    bench->lpt2().setRecording(false);
    return bench;
}

SimBench& bench() { return *state().bench; }

void replaceBench(std::unique_ptr<SimBench> bench)
{
    state().bench = std::move(bench);
    state().open = false;
}

bool isOpen() { return state().open; }

} // namespace SimDriver

extern "C" {

std::int32_t OpenTVicPort()
{
    state().open = true;
    return 1;
}

void CloseTVicPort() { state().open = false; }

std::uint32_t ReadPort(std::uint16_t portAddress)
{
    VirtualPort* port = reachablePort(portAddress);
    return port ? port->read(portAddress) : 0xFFu;
}

void WritePort(std::uint16_t portAddress, std::uint8_t value)
{
    if (VirtualPort* port = reachablePort(portAddress))
        port->write(portAddress, value);
}

std::int32_t PortStatus(std::uint16_t, char* text, std::int32_t size)
{
    return copyStatus("Simulated printer ports", text, size);
}

} // extern "C"
