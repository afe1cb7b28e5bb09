// The driver library of the demo program: the four port functions on simulated printer ports.
#include "driver/sim/SimDriver.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "port/PortLib.h"
#include "port/StatusCopy.h"
#include "sim/CrystalClock.h"

namespace {

// The demo modules' crystal error in ppm, from the environment; 0 when unset or not a number.
double crystalPpm()
{
    const char* text = std::getenv(CrystalClock::PpmVariable);
    if (!text || !*text)
        return 0.0;
    char* end = nullptr;
    const double ppm = std::strtod(text, &end);
    if (*end != '\0' || !(ppm > -1e6 && ppm < 1e6)) {
        // stdio: the iostreams' start-up alone would keep a third of a megabyte of the C++ library resident
        std::fprintf(stderr, "qx580 simulated driver: %s=%s is not a rate error in ppm; the crystal runs true\n",
                     CrystalClock::PpmVariable, text);
        return 0.0;
    }
    return ppm;
}

struct DriverState {
    SteadySimClock realClock;
    // The crystal's error that the program chose, else the environment's.
    std::optional<double> chosenPpm;
    std::unique_ptr<CrystalClock> crystal;
    std::unique_ptr<SimBench> bench;
    bool open = false;
    SimClock::Duration busTime{0};
    std::function<void(SimClock::Duration)> spendBusTime;
};

// The demo bench powered on afresh, its modules counting from 0.
void powerOn(DriverState& driver)
{
    driver.bench.reset(); // before the crystal that its modules count on
    driver.crystal = std::make_unique<CrystalClock>(driver.realClock, driver.chosenPpm.value_or(crystalPpm()));
    driver.bench = SimDriver::demoBench(*driver.crystal);
}

DriverState& unpoweredState()
{
    static DriverState driver;
    return driver;
}

DriverState& state()
{
    DriverState& driver = unpoweredState();
    if (!driver.bench)
        powerOn(driver);
    return driver;
}

// Like a real driver, a closed one reaches no port: reads give undriven lines and writes go nowhere.
VirtualPort* reachablePort(std::uint16_t address)
{
    DriverState& driver = state();
    if (driver.spendBusTime)
        driver.spendBusTime(driver.busTime);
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
    state().spendBusTime = nullptr;
}

void spendOnEachAccess(SimClock::Duration busTime, std::function<void(SimClock::Duration)> spend)
{
    state().busTime = busTime;
    state().spendBusTime = std::move(spend);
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

void SimBenchCrystalPpm(double ppm) { unpoweredState().chosenPpm = ppm; }

void SimBenchPowerCycle() { powerOn(state()); }

} // extern "C"
