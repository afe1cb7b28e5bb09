// SimBench: the simulated PC's two printer ports with the modules wired to them.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/SimClock.h"
#include "sim/VirtualPort.h"

// All that a bench's ports and modules are, as plain data with no pointer in it, so that it may lie in
// memory that several processes map, each at an address of its own.
struct SimBenchState {
    qx580_bus lpt1;
    qx580_bus lpt2;
};

class SimBench {
public:
    // A bench of its own: both ports empty, on the given clock, which must outlive the bench.
    explicit SimBench(const SimClock& clock);
    // The bench whose ports and modules lie in `state`, kept elsewhere and taken as it is. Both must
    // outlive the bench.
    SimBench(SimBenchState& state, const SimClock& clock);
    SimBench(const SimBench&) = delete;
    SimBench& operator=(const SimBench&) = delete;

    VirtualPort& lpt1() { return lpt1_; }
    VirtualPort& lpt2() { return lpt2_; }

    Qx580Module addModule(VirtualPort& port, std::uint8_t baseAddress) { return port.attach(baseAddress); }
    // The port that serves an I/O address, if one does.
    VirtualPort* portAt(std::uint16_t address);
    // Both ports and every module off and on: each module counts from 0 again, as at its first power-on.
    void powerCycle();
    // Both ports of `state` powered on with no module wired.
    static void makeEmpty(SimBenchState& state);

    // The demo bench's modules, which a new bench of the simulated driver library has: DemoWiring.
    void wireDemo();
    static constexpr const char* DemoWiring = "a module at 132 on LPT1 and modules at 0 and 4 on LPT2";
    // The demo bench of a bench of its own on `clock`, every module counting from 0, keeping no record
    // of the accesses: a program polls for as long as it runs, and the record would grow without end.
    static std::unique_ptr<SimBench> demo(const SimClock& clock);

private:
    SimBench(std::unique_ptr<SimBenchState> own, const SimClock& clock);

    std::unique_ptr<SimBenchState> own_; // empty when the state lies elsewhere
    VirtualPort lpt1_;
    VirtualPort lpt2_;
};
