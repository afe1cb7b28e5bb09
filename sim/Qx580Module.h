// Qx580Module: one QX-580 counter module on a printer port's register bus, on a simulated clock.
#pragma once

#include <cstdint>

#include "sim/SimClock.h"
#include "sim/qx580_model.h"

// The module's rules live in the C line model that the kernel driver compiles too; this gives it the
// simulated clock. It reacts only to edges on the control lines, as the real one does, so a sequence
// with a step missing or out of order fails here as it would on the bench.
class Qx580Module {
public:
    // Powers on counting from 0. The clock must outlive the module.
    Qx580Module(std::uint8_t baseAddress, const SimClock& clock);
    Qx580Module(const Qx580Module&) = delete;
    Qx580Module& operator=(const Qx580Module&) = delete;

    // The count at this moment: 100 000 a second while running, 32 bits, wrapping.
    std::uint32_t count() const { return qx580_module_count(&core_); }
    bool running() const { return core_.running; }

    qx580_module* core() { return &core_; }

private:
    qx580_module core_;
};
