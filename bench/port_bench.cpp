// The cost of one port access by each road into the simulated port, and of one poll tick without widgets.
#include <benchmark/benchmark.h>

#include <sstream>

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

// The demo bench: a module at 132 on LPT1, on the real clock, behind an open driver.
struct DemoBench {
    DemoBench() { driver.OpenDriver(); }
    TVicPort driver;
    VirtualPort& lpt1 = SimDriver::bench().lpt1();
};

DemoBench& demo()
{
    static DemoBench bench;
    return bench;
}

void keepRecordSmall(VirtualPort& port)
{
    if (port.record().size() > 1'000'000)
        port.clearRecord();
}

void WriteByteThroughDriver(benchmark::State& state)
{
    DemoBench& bench = demo();
    for (auto _ : state) {
        bench.driver.WriteByte(0x37A, 0x0C);
        keepRecordSmall(bench.lpt1);
    }
}
BENCHMARK(WriteByteThroughDriver);

void ReadByteThroughDriver(benchmark::State& state)
{
    DemoBench& bench = demo();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.driver.ReadByte(0x378));
        keepRecordSmall(bench.lpt1);
    }
}
BENCHMARK(ReadByteThroughDriver);

void WriteDirectOnSimulatedPort(benchmark::State& state)
{
    DemoBench& bench = demo();
    for (auto _ : state) {
        bench.lpt1.write(0x37A, 0x0C);
        keepRecordSmall(bench.lpt1);
    }
}
BENCHMARK(WriteDirectOnSimulatedPort);

void ReadDirectOnSimulatedPort(benchmark::State& state)
{
    DemoBench& bench = demo();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.lpt1.read(0x378));
        keepRecordSmall(bench.lpt1);
    }
}
BENCHMARK(ReadDirectOnSimulatedPort);

void PollTickWithoutWidgets(benchmark::State& state)
{
    DemoBench& bench = demo();
    const std::string portName = "LPT1";
    PrinterPortBus bus(bench.driver, portName);
    const SystemWallClock clock;
    TStopwatch stopwatch;
    stopwatch.begin(clockSeconds(clock));
    for (auto _ : state) {
        benchmark::DoNotOptimize(pollCounter(bus, 132, stopwatch, clock));
        keepRecordSmall(bench.lpt1);
    }
}
BENCHMARK(PollTickWithoutWidgets);

void ModuleSearchWithoutDialog(benchmark::State& state)
{
    DemoBench& bench = demo();
    const std::string portName = "LPT1";
    PrinterPortBus bus(bench.driver, portName);
    for (auto _ : state) {
        benchmark::DoNotOptimize(searchModules(bus, portName));
        keepRecordSmall(bench.lpt1);
    }
}
BENCHMARK(ModuleSearchWithoutDialog);

// The Linux driver's mapping code on the kernel seam's fake ppdev device, over the simulated port.
struct LinuxOnFakeDevice {
    LinuxOnFakeDevice()
    {
        std::filesystem::create_directories(proc.path() / "parport0");
        writeFile((proc.path() / "parport0" / "base-addr").string(), "888\n");
        kernel.devices["/dev/parport0"] = {&demo().lpt1};
        ports.open();
    }
    TempDir proc;
    SimKernel kernel;
    std::ostringstream errors;
    LinuxPorts ports{kernel, {proc.path().string(), "/dev"}, errors};
};

void WriteThroughLinuxMapping(benchmark::State& state)
{
    LinuxOnFakeDevice onLinux;
    for (auto _ : state) {
        onLinux.ports.write(0x37A, 0x0C);
        keepRecordSmall(demo().lpt1);
    }
}
BENCHMARK(WriteThroughLinuxMapping);

void ReadThroughLinuxMapping(benchmark::State& state)
{
    LinuxOnFakeDevice onLinux;
    for (auto _ : state) {
        benchmark::DoNotOptimize(onLinux.ports.read(0x378));
        keepRecordSmall(demo().lpt1);
    }
}
BENCHMARK(ReadThroughLinuxMapping);

} // namespace

BENCHMARK_MAIN();
