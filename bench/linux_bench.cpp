// What sharing the port costs the Linux driver library's mapping on the fake kernel: a poll tick with a
// claim for each of its four read sequences, beside the same tick under one claim held throughout, as
// the library held its ports before.
#include <benchmark/benchmark.h>

#include <sstream>

#include "SimKernel.h"
#include "SimKernelDriver.h"
#include "TempDir.h"
#include "driver/linux/LinuxPorts.h"
#include "measure/CounterPoll.h"
#include "measure/Stopwatch.h"
#include "measure/WallClock.h"
#include "port/PrinterPortBus.h"
#include "port/VicPort.h"
#include "sim/SimBench.h"

namespace {

// The window's bus on LPT1 through the library's door, onto the fake kernel's ppdev device over a
// simulated port with a module at 132.
struct FakeKernelBus {
    FakeKernelBus()
    {
        std::filesystem::create_directories(proc.path() / "parport0");
        writeFile((proc.path() / "parport0" / "base-addr").string(), "888\n");
        bench.addModule(bench.lpt1(), 132);
        bench.lpt1().setRecording(false);
        kernel.devices["/dev/parport0"].port = &bench.lpt1();
        SimKernelDriver::use(&ports);
        driver.OpenDriver();
    }
    ~FakeKernelBus() { SimKernelDriver::use(nullptr); }

    SteadySimClock clock;
    SimBench bench{clock};
    TempDir proc;
    SimKernel kernel;
    std::ostringstream errors;
    LinuxPorts ports{kernel, {proc.path().string(), "/dev"}, errors};
    TVicPort driver;
    const std::string portName = "LPT1";
    PrinterPortBus bus{driver, portName};
};

void pollTicks(benchmark::State& state, bool heldThroughout)
{
    FakeKernelBus fake;
    const SystemWallClock clock;
    TStopwatch stopwatch;
    stopwatch.begin(clockSeconds(clock));
    if (heldThroughout)
        fake.driver.BeginSequence(0x378); // the ticks' own brackets then take nothing
    for (auto _ : state)
        benchmark::DoNotOptimize(pollCounter(fake.bus, 132, stopwatch, clock));
    if (heldThroughout)
        fake.driver.EndSequence(0x378);
}

void PollTickClaimedPerSequence(benchmark::State& state) { pollTicks(state, false); }
void PollTickUnderOneClaim(benchmark::State& state) { pollTicks(state, true); }

BENCHMARK(PollTickClaimedPerSequence);
BENCHMARK(PollTickUnderOneClaim);

} // namespace

BENCHMARK_MAIN();
