// The cost of one port access by each road into the simulated port, and of one poll tick without widgets.
#include <benchmark/benchmark.h>

#include "driver/sim/SimDriver.h"
#include "measure/CounterPoll.h"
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

} // namespace

BENCHMARK_MAIN();
