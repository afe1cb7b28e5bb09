// The cost of one port access by each road into the simulated port, alone and inside a bus sequence, of
// one poll tick without widgets, and of one whole module search.
#include <benchmark/benchmark.h>

#include <sstream>

#include "PrivateBench.h"
#include "SimKernel.h"
#include "TempDir.h"
#include "driver/linux/LinuxPorts.h"
#include "driver/sim/SimDriver.h"
#include "measure/CounterPoll.h"
#include "measure/ModuleSearch.h"
#include "measure/Stopwatch.h"
#include "measure/WallClock.h"
#include "port/PrinterPortBus.h"
#include "port/VicPort.h"

namespace {

// The demo bench (a module at 132 on LPT1, on the real clock, keeping no record) behind an open driver.
struct DemoBench {
    DemoBench() { driver.OpenDriver(); }
    TVicPort driver;
    VirtualPort& lpt1 = SimDriver::bench().lpt1();
    const std::string portName = "LPT1";
    PrinterPortBus bus{driver, portName};
};

DemoBench& demo()
{
    static DemoBench bench;
    return bench;
}

// The Linux driver's mapping code on the kernel seam's fake ppdev device, over the same simulated port.
struct LinuxOnFakeDevice {
    LinuxOnFakeDevice()
    {
        std::filesystem::create_directories(proc.path() / "parport0");
        writeFile((proc.path() / "parport0" / "base-addr").string(), "888\n");
        kernel.devices["/dev/parport0"].port = &demo().lpt1;
        ports.open();
        ports.beginSequence(0x378); // one claim for all, so that a row is the access alone
    }
    TempDir proc;
    SimKernel kernel;
    std::ostringstream errors;
    LinuxPorts ports{kernel, {proc.path().string(), "/dev"}, errors};
};

LinuxOnFakeDevice& onLinux()
{
    static LinuxOnFakeDevice linuxPorts;
    return linuxPorts;
}

template <class Work> void measure(benchmark::State& state, Work work)
{
    for (auto _ : state)
        work();
}

// Inside a bus sequence's bracket, as the programs make every access: the bench's lock is taken once
// for the sequence, not once for each access as for an access alone.
template <class Work> void inSequence(benchmark::State& state, Work work)
{
    demo().driver.BeginSequence(0x378);
    measure(state, work);
    demo().driver.EndSequence(0x378);
}

void writeThroughDriver() { demo().driver.WriteByte(0x37A, 0x0C); }
void readThroughDriver() { benchmark::DoNotOptimize(demo().driver.ReadByte(0x378)); }

void WriteByteThroughDriver(benchmark::State& state) { measure(state, writeThroughDriver); }
void ReadByteThroughDriver(benchmark::State& state) { measure(state, readThroughDriver); }
void WriteByteInSequenceThroughDriver(benchmark::State& state) { inSequence(state, writeThroughDriver); }
void ReadByteInSequenceThroughDriver(benchmark::State& state) { inSequence(state, readThroughDriver); }
void WriteDirectOnSimulatedPort(benchmark::State& state) { measure(state, [] { demo().lpt1.write(0x37A, 0x0C); }); }
void ReadDirectOnSimulatedPort(benchmark::State& state)
{
    measure(state, [] { benchmark::DoNotOptimize(demo().lpt1.read(0x378)); });
}
void WriteThroughLinuxMapping(benchmark::State& state) { measure(state, [] { onLinux().ports.write(0x37A, 0x0C); }); }
void ReadThroughLinuxMapping(benchmark::State& state)
{
    measure(state, [] { benchmark::DoNotOptimize(onLinux().ports.read(0x378)); });
}

void PollTickWithoutWidgets(benchmark::State& state)
{
    const SystemWallClock clock;
    TStopwatch stopwatch;
    stopwatch.begin(clockSeconds(clock));
    measure(state, [&] { benchmark::DoNotOptimize(pollCounter(demo().bus, 132, stopwatch, clock)); });
}

void ModuleSearchWithoutDialog(benchmark::State& state)
{
    measure(state, [] { benchmark::DoNotOptimize(searchModules(demo().bus, demo().portName)); });
}

BENCHMARK(WriteByteThroughDriver);
BENCHMARK(ReadByteThroughDriver);
BENCHMARK(WriteByteInSequenceThroughDriver);
BENCHMARK(ReadByteInSequenceThroughDriver);
BENCHMARK(WriteDirectOnSimulatedPort);
BENCHMARK(ReadDirectOnSimulatedPort);
BENCHMARK(WriteThroughLinuxMapping);
BENCHMARK(ReadThroughLinuxMapping);
BENCHMARK(PollTickWithoutWidgets);
BENCHMARK(ModuleSearchWithoutDialog);

} // namespace

BENCHMARK_MAIN();
