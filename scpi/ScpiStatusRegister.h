// ScpiStatusRegister: one of SCPI's 16-bit status registers, its condition, event and enable parts.
#pragma once

#include <cstdint>
#include <utility>

// The transition filter stays as STATus:PRESet leaves it: a condition bit that rises sets its event bit,
// one that falls sets nothing, so that an event read later still shows what happened in between.
class ScpiStatusRegister {
public:
    // Bit 15 is never set, so that a controller that reads the value as a signed 16-bit number reads it right.
    static constexpr std::uint16_t Used = 0x7FFF;

    void setCondition(std::uint16_t bits, bool on)
    {
        const std::uint16_t before = condition_;
        condition_ = static_cast<std::uint16_t>(on ? condition_ | bits : condition_ & ~bits) & Used;
        events_ |= static_cast<std::uint16_t>(condition_ & ~before);
    }
    std::uint16_t condition() const { return condition_; }
    // The event register, emptied by the reading, as [:EVENt]? does.
    std::uint16_t takeEvents() { return std::exchange(events_, std::uint16_t{0}); }
    void clearEvents() { events_ = 0; }
    void setEnable(std::uint16_t mask) { enable_ = mask & Used; }
    std::uint16_t enable() const { return enable_; }
    // The register's bit in the status byte: an event that its enable lets through.
    bool summary() const { return (events_ & enable_) != 0; }

private:
    std::uint16_t condition_ = 0;
    std::uint16_t events_ = 0;
    std::uint16_t enable_ = 0;
};
