// SimBench: the simulated PC's two printer ports with the modules wired to them.
#pragma once

#include <cstdint>

#include "sim/SimClock.h"
#include "sim/VirtualPort.h"

class SimBench {
public:
    // Both ports empty, on the given clock, which must outlive the bench.
    explicit SimBench(const SimClock& clock);

    VirtualPort& lpt1() { return lpt1_; }
    VirtualPort& lpt2() { return lpt2_; }

    Qx580Module& addModule(VirtualPort& port, std::uint8_t baseAddress);
    // The port that serves an I/O address, if one does.
    VirtualPort* portAt(std::uint16_t address);

private:
    const SimClock& clock_;
    VirtualPort lpt1_{QX580_LPT1_BASE};
    VirtualPort lpt2_{QX580_LPT2_BASE};
};
