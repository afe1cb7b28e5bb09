// The processor time of one watch reading at a 10 ms interval: the real rhythm, two count reads, the
// row and the fit, with the CSV going nowhere.
#include <benchmark/benchmark.h>

#include <ctime>
#include <fcntl.h>
#include <fstream>

#include "PrivateBench.h"
#include "record/RowStream.h"
#include "cli/SignalPace.h"
#include "cli/Watch.h"
#include "driver/sim/SimDriver.h"
#include "measure/WallClock.h"
#include "port/MonotonicClock.h"
#include "port/PrinterPortBus.h"
#include "port/VicPort.h"

namespace {

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Each iteration watches for one second; its time is the processor time per reading, waits included.
void WatchReadingAt10ms(benchmark::State& state)
{
    TVicPort driver;
    driver.OpenDriver();
    SimDriver::bench().lpt1().setRecording(false);
    const std::string portName = "LPT1";
    PrinterPortBus bus(driver, portName);
    const SystemWallClock clock;
    const SystemMonotonicClock monotonic;
    RowStream csv(::open("/dev/null", O_WRONLY | O_CLOEXEC), true);
    std::ofstream reports("/dev/null");
    WatchSettings settings;
    settings.address = 132;
    settings.interval = std::chrono::milliseconds(10);
    settings.duration = std::chrono::seconds(1);
    for (auto _ : state) {
        SignalPace pace(monotonic);
        const double before = processSeconds();
        runWatch(bus, clock, pace, settings, {csv, "/dev/null", true, reports, reports});
        state.SetIterationTime((processSeconds() - before) / 101);
    }
}

BENCHMARK(WatchReadingAt10ms)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
