// SimPorts: each access on the bench that BenchPlacement found, held by BenchHold.
#include "driver/sim/SimPorts.h"

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "driver/sim/BenchPlace.h"
#include "port/SetupSteps.h"

namespace {

// as a stream writes it by default: six significant digits, whatever the program's locale
std::string numberText(double number)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, number, std::chars_format::general, 6);
    return std::string(text, written.ptr);
}

// "another simulated program (thread T of process P, NAME)", as far as /proc tells of the holder.
std::string holderOf(const MappedBench& mapped)
{
    const pid_t thread = mapped.holder();
    std::ifstream status("/proc/" + std::to_string(thread) + "/status");
    std::string process;
    for (std::string line; thread != 0 && std::getline(status, line);)
        if (line.starts_with("Tgid:"))
            process = line.substr(line.find_first_not_of(" \t", 5));
    if (process.empty())
        return "another simulated program";
    std::string name;
    std::getline(std::ifstream("/proc/" + process + "/comm"), name);
    return "another simulated program (thread " + std::to_string(thread) + " of process " + process +
           (name.empty() ? "" : ", " + name) + ")";
}

} // namespace

void SimPorts::open()
{
    placement_.find();
    open_ = true;
}

// A bench keeps the rate it was made or power-cycled at: a program that asks another is told so at
// its first use of the bus, unless it has power-cycled the bench at its rate by then.
void SimPorts::tellOfOtherRate()
{
    placement_.rateChecked();
    const std::optional<double> asked = placement_.askedPpm();
    const MappedBench* mapped = placement_.mapped();
    const BenchHold::Access hold{hold_};
    if (!asked || !mapped || !hold || *asked == mapped->ppm())
        return;
    sayOnStandardError("the bench " + placement_.where() + " runs at " + numberText(mapped->ppm()) +
                       " ppm already and keeps it, not " + numberText(*asked) +
                       " ppm: a bench takes its rate when it is made or power-cycled (qx580ctl-sim power-cycle "
                       "--sim-ppm " +
                       numberText(*asked) + ")");
}

bool SimPorts::beginSequence(PortWait wait)
{
    beforeUse();
    if (hold_.begin(wait))
        return true;
    if (!hold_.foundBroken())
        return false;
    // A lock broken for good: the bench is made anew now, so that this action has one.
    hold_.end();
    followBench();
    return hold_.begin(wait);
}

std::string SimPorts::status() const
{
    if (hold_.keptByAnother())
        return "Simulated printer ports: held by another simulated program";
    if (!placement_.problem().empty())
        return "Simulated printer ports: no bench (" + placement_.problem() + ")";
    if (!placement_.lostBench().empty())
        return "Simulated printer ports: bench changed; " + placement_.lostBench() + " under this program";
    return "Simulated printer ports";
}

std::string SimPorts::setupSteps()
{
    placement_.find();
    // A bench that another program holds is found only by asking for it, as an action does.
    beginSequence(PortWait::Brief);
    endSequence();
    SetupStep bench{true, "simulated printer ports: the bench " + placement_.where() + ", with " +
                              SimBench::DemoWiring + " when it was made"};
    if (!placement_.bench())
        bench = {false, "simulated printer ports: no bench (" + placement_.problem() +
                            "); name a file of your own with " + BenchPlace::Variable + "=/path/to/file"};
    else if (hold_.keptByAnother())
        bench = {false, "simulated printer ports: the bench " + placement_.where() + " is held by " +
                            holderOf(*placement_.mapped()) +
                            ", stopped in the middle of a bus sequence; end that program, or remove " +
                            placement_.where() + " and every simulated program takes up a new bench there"};
    else if (placement_.own())
        bench.text = "simulated printer ports: a bench of this process's own";
    return SetupStepLines::of({bench});
}

bool SimPorts::powerCycle()
{
    placement_.find();
    followBench();
    placement_.rateChecked(); // the bench takes this program's rate, if it asks one
    const bool done = beginSequence(PortWait::Brief) && placement_.bench();
    placement_.rateChecked(); // also of a bench made anew on the way
    if (MappedBench* mapped = done ? placement_.mapped() : nullptr)
        mapped->powerCycle(placement_.askedPpm().value_or(mapped->ppm()));
    else if (done)
        placement_.bench()->powerCycle();
    endSequence();
    return done;
}

SimBench& SimPorts::bench()
{
    placement_.find();
    if (!placement_.bench())
        throw std::runtime_error("no simulated bench: " + placement_.problem());
    return *placement_.bench();
}

void SimPorts::useOwn(std::unique_ptr<SimBench> bench)
{
    placement_.useOwn(std::move(bench));
    open_ = false;
    spendBusTime_ = nullptr;
}

void SimPorts::spendOnEachAccess(SimClock::Duration busTime, std::function<void(SimClock::Duration)> spend)
{
    busTime_ = busTime;
    spendBusTime_ = std::move(spend);
}
