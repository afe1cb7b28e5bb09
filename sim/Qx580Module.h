// Qx580Module: one QX-580 counter module on a printer port's register bus, seen on a simulated clock.
#pragma once

#include <cstdint>

#include "sim/SimClock.h"
#include "sim/qx580_model.h"

// The module's rules live in the C line model that the kernel driver compiles too; its state lies in
// the bus it is wired to. It reacts only to edges on the control lines, as the real one does, so a
// sequence with a step missing or out of order fails here as it would on the bench. This is a view of
// that state on one process's clock: on a bench that processes share, read it while holding the bench.
class Qx580Module {
public:
    // Both must outlive the view.
    Qx580Module(const qx580_module& core, const SimClock& clock) : core_(&core), clock_(&clock) {}

    // The count at this moment: 100 000 a second while running, 32 bits, wrapping.
    std::uint32_t count() const
    {
        const qx580_clock clock = modelClock(*clock_);
        return qx580_module_count(core_, &clock);
    }
    bool running() const { return core_->running != 0; }

    // The line model's handle on a simulated clock, for the calls that need the time.
    static qx580_clock modelClock(const SimClock& clock)
    {
        return {[](const void* context) {
                    return static_cast<std::uint64_t>(static_cast<const SimClock*>(context)->sinceOrigin().count());
                },
                &clock};
    }

private:
    const qx580_module* core_;
    const SimClock* clock_;
};
