// Qx580Module: a line-level model of one QX-580 counter module on a printer port's register bus.
#pragma once

#include <cstdint>
#include <optional>

#include "sim/PortLines.h"
#include "sim/SimClock.h"

// The module reacts only to edges on the control lines, as the real one does, so a sequence with a
// step missing or out of order fails here as it would on the bench.
class Qx580Module {
public:
    // Powers on counting from 0.
    Qx580Module(std::uint8_t baseAddress, const SimClock& clock);

    std::uint8_t baseAddress() const { return base_; }
    // The count at this moment: 100 000 a second while running, 32 bits, wrapping.
    std::uint32_t count() const;
    bool running() const { return running_; }

    // The port's lines changed from `before` to `after`; `data` is what stands on the data lines now.
    void linesChanged(const PortLines& before, const PortLines& after, std::uint8_t data);
    // The byte the module drives onto the data lines now, if it drives them.
    std::optional<std::uint8_t> drivenData() const;

private:
    std::optional<std::uint8_t> ownOffset(std::uint8_t address) const;
    void command(std::uint8_t offset);
    std::uint64_t ticksSinceMark() const;

    std::uint8_t base_;
    const SimClock& clock_;
    std::uint8_t latched_ = 0;
    bool driving_ = false;
    bool running_ = true;
    std::uint32_t countAtMark_ = 0;
    SimClock::Duration mark_;
};
