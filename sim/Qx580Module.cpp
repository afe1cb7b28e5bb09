// Qx580Module: address latch on nSelectIn, write strobe and read strobe on nInit, count from elapsed time.
#include "sim/Qx580Module.h"

#include "port/ModuleRegisters.h"

namespace {
constexpr SimClock::Duration CountPeriod = std::chrono::microseconds(10);

bool fell(bool before, bool after) { return before && !after; }
} // namespace

Qx580Module::Qx580Module(std::uint8_t baseAddress, const SimClock& clock)
    : base_(baseAddress), clock_(clock), mark_(clock.elapsed())
{
}

std::uint64_t Qx580Module::ticksSinceMark() const
{
    return static_cast<std::uint64_t>((clock_.elapsed() - mark_) / CountPeriod);
}

std::uint32_t Qx580Module::count() const
{
    if (!running_)
        return countAtMark_;
    return static_cast<std::uint32_t>(countAtMark_ + ticksSinceMark());
}

std::optional<std::uint8_t> Qx580Module::ownOffset(std::uint8_t address) const
{
    const auto offset = static_cast<std::uint8_t>(address - base_);
    if (offset < ModuleRegisters::CountBytes)
        return offset;
    return std::nullopt;
}

void Qx580Module::command(std::uint8_t offset)
{
    switch (offset) {
    case ModuleRegisters::StopOffset:
        countAtMark_ = count();
        running_ = false;
        break;
    case ModuleRegisters::StartOffset:
        if (!running_) {
            mark_ = clock_.elapsed();
            running_ = true;
        }
        break;
    case ModuleRegisters::ResetOffset:
        countAtMark_ = 0;
        mark_ = clock_.elapsed();
        break;
    default:
        break; // offset 3 takes no command
    }
}

void Qx580Module::linesChanged(const PortLines& before, const PortLines& after, std::uint8_t data)
{
    // The address is taken only while the PC drives the lines, so the fall of nSelectIn must come
    // with the data lines still driven.
    if (fell(before.nSelectIn, after.nSelectIn) && after.pcDrivesData)
        latched_ = data;

    // A write strobe: nInit falls inside a selected cycle with nAutoFd high and the PC driving throughout.
    const bool strobe = fell(before.nInit, after.nInit) && !before.nSelectIn && !after.nSelectIn;
    if (strobe && before.nAutoFd && after.nAutoFd && before.pcDrivesData && after.pcDrivesData) {
        if (const auto offset = ownOffset(latched_); offset && data == ModuleRegisters::CommandValue)
            command(*offset);
    }

    // A read strobe: nInit falls after nAutoFd has already turned the cycle into a read. The module
    // then drives until any of the three lines rises.
    if (strobe && !before.nAutoFd && !after.nAutoFd && ownOffset(latched_))
        driving_ = true;
    if (after.nSelectIn || after.nAutoFd || after.nInit)
        driving_ = false;
}

std::optional<std::uint8_t> Qx580Module::drivenData() const
{
    if (!driving_)
        return std::nullopt;
    const auto offset = *ownOffset(latched_);
    return static_cast<std::uint8_t>(count() >> (8 * offset));
}
