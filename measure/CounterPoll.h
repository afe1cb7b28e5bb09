// CounterPoll: one poll tick, the four count registers read and the three display texts made.
#pragma once

#include <cstdint>
#include <string>

#include "measure/ModuleBus.h"
#include "port/ModuleRegisters.h"
#include "port/PortHold.h"

class WallClock;
struct TStopwatch;

struct CounterReadout {
    std::uint32_t count;
    std::string countText;
    std::string moduleTimeText;
    std::string internalTimeText;
};

// The four count bytes, the register at `base` lowest; each read once, taken as it comes, the port held
// for the four.
template <ModuleBus Bus> std::uint32_t readCount(Bus& bus, std::uint8_t base)
{
    const PortHold hold(bus, PortWait::Brief);
    std::uint32_t count = 0;
    for (int offset = 0; offset < ModuleRegisters::CountBytes; ++offset) {
        const auto address = ModuleRegisters::registerAddress(base, static_cast<std::uint8_t>(offset));
        count |= static_cast<std::uint32_t>(bus.ReadPort(address)) << (8 * offset);
    }
    return count;
}

// After the count: the clock (read only while the stopwatch counts) and the three texts.
CounterReadout readoutOf(std::uint32_t count, TStopwatch& stopwatch, const WallClock& clock);

// Reads the count, then the clock, and makes the texts.
template <ModuleBus Bus>
CounterReadout pollCounter(Bus& bus, std::uint8_t moduleAddress, TStopwatch& stopwatch, const WallClock& clock)
{
    return readoutOf(readCount(bus, moduleAddress), stopwatch, clock);
}
