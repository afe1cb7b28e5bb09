// What sharing the port costs the Linux driver library's mapping on the fake kernel: a poll tick under
// its one claim, beside the same four reads with a claim for each, as the ticks were claimed before,
// and beside the tick under a claim held throughout, which costs no claim at all; and how long a print
// job waits for a search, held whole, beside one candidate under a claim of its own.
#include <benchmark/benchmark.h>

#include "FakeKernelPorts.h"
#include "measure/CounterPoll.h"
#include "measure/ModuleSearch.h"
#include "measure/Stopwatch.h"
#include "measure/WallClock.h"
#include "measure/ModuleProtocol.h"
#include "port/PortHold.h"
#include "port/PrinterPortBus.h"
#include "port/VicPort.h"

namespace {

// The window's bus on LPT1 through the library's door, onto the fake kernel's ppdev device over a
// simulated port with a module at 132.
struct FakeKernelBus {
    FakeKernelBus()
    {
        ports.bench.addModule(ports.bench.lpt1(), 132);
        ports.bench.lpt1().setRecording(false);
        driver.OpenDriver();
    }

    SteadySimClock clock;
    FakeKernelPorts ports{clock};
    SimKernel& kernel = ports.kernel;
    TVicPort driver;
    const std::string portName = "LPT1";
    PrinterPortBus bus{driver, portName};
};

// The claims that the fake kernel was asked for, beside each row: a count, where the times of a fake
// claim are too small to tell apart.
template <class Work> void claimsCounted(benchmark::State& state, FakeKernelBus& fake, Work work)
{
    const int before = fake.kernel.claimsMade();
    for (auto _ : state)
        work();
    state.counters["claims"] = benchmark::Counter(fake.kernel.claimsMade() - before, benchmark::Counter::kAvgIterations);
}

void pollTicks(benchmark::State& state, bool heldThroughout)
{
    FakeKernelBus fake;
    const SystemWallClock clock;
    TStopwatch stopwatch;
    stopwatch.begin(clockSeconds(clock));
    if (heldThroughout)
        fake.driver.BeginSequence(0x378); // the ticks' own brackets then take nothing
    claimsCounted(state, fake, [&] { benchmark::DoNotOptimize(pollCounter(fake.bus, 132, stopwatch, clock)); });
    if (heldThroughout)
        fake.driver.EndSequence(0x378);
}

void PollTickUnderItsClaim(benchmark::State& state) { pollTicks(state, false); }
void PollTickUnderOneClaim(benchmark::State& state) { pollTicks(state, true); }

// The four count registers read with nothing around them, so that each read sequence claims for itself.
void PollTickClaimedPerSequence(benchmark::State& state)
{
    FakeKernelBus fake;
    claimsCounted(state, fake, [&] {
        for (std::uint8_t offset = 0; offset < ModuleRegisters::CountBytes; ++offset)
            benchmark::DoNotOptimize(fake.bus.ReadPort(static_cast<std::uint8_t>(132 + offset)));
    });
}

// The port is held as long as one of these takes: a print job that wants it waits that long.
void SearchUnderOneClaim(benchmark::State& state)
{
    FakeKernelBus fake;
    claimsCounted(state, fake, [&] { benchmark::DoNotOptimize(searchModules(fake.bus, fake.portName)); });
}

void CandidateUnderItsClaim(benchmark::State& state)
{
    FakeKernelBus fake;
    claimsCounted(state, fake, [&] {
        const PortHold hold(fake.bus, PortWait::Patient);
        benchmark::DoNotOptimize(answersAt(fake.bus, 132));
    });
}

BENCHMARK(PollTickUnderItsClaim);
BENCHMARK(PollTickClaimedPerSequence);
BENCHMARK(PollTickUnderOneClaim);
BENCHMARK(SearchUnderOneClaim);
BENCHMARK(CandidateUnderItsClaim);

} // namespace

BENCHMARK_MAIN();
