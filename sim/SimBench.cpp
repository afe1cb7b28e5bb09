// SimBench: two virtual printer ports at the legacy addresses and the modules on them.
#include "sim/SimBench.h"

namespace {
// State for a bench that owns it, with both buses initialised before any port is built on them.
std::unique_ptr<SimBenchState> emptyBench()
{
    auto state = std::make_unique<SimBenchState>();
    SimBench::makeEmpty(*state);
    return state;
}
} // namespace

SimBench::SimBench(const SimClock& clock) : SimBench(emptyBench(), clock) {}

// The ports are built on *own first, and only then is the pointer taken over. Moving the
// unique_ptr leaves the state where it is, so the ports' references stay good.
SimBench::SimBench(std::unique_ptr<SimBenchState> own, const SimClock& clock) : SimBench(*own, clock)
{
    own_ = std::move(own);
}

SimBench::SimBench(SimBenchState& state, const SimClock& clock)
    : lpt1_(QX580_LPT1_BASE, state.lpt1, clock), lpt2_(QX580_LPT2_BASE, state.lpt2, clock)
{
}

VirtualPort* SimBench::portAt(std::uint16_t address)
{
    // LPT1 is checked first, then LPT2.
    for (VirtualPort* port : {&lpt1_, &lpt2_})
        if (port->serves(address))
            return port;
    return nullptr;
}

void SimBench::powerCycle()
{
    lpt1_.powerCycle();
    lpt2_.powerCycle();
}

void SimBench::makeEmpty(SimBenchState& state)
{
    qx580_bus_init(&state.lpt1);
    qx580_bus_init(&state.lpt2);
}

void SimBench::wireDemo()
{
    // These are the addresses that DemoWiring names.
    addModule(lpt1_, 132);
    addModule(lpt2_, 0);
    addModule(lpt2_, 4);
}

std::unique_ptr<SimBench> SimBench::demo(const SimClock& clock)
{
    auto bench = std::make_unique<SimBench>(clock);
    bench->wireDemo();
    // Recording is switched off after the wiring, so the record starts empty and stays so for the
    // bench's whole run.
    bench->lpt1_.setRecording(false);
    bench->lpt2_.setRecording(false);
    return bench;
}
