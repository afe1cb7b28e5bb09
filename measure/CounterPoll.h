// CounterPoll: one poll tick, the four count registers read and the three display texts made.
#pragma once

#include <cstdint>
#include <string>

#include "measure/ModuleProtocol.h"

class WallClock;
struct TStopwatch;

struct CounterReadout {
    std::uint32_t count;
    std::string countText;
    std::string moduleTimeText;
    std::string internalTimeText;
};

// After the count: the clock (read only while the stopwatch counts) and the three texts.
CounterReadout readoutOf(std::uint32_t count, TStopwatch& stopwatch, const WallClock& clock);

// Reads the count, then the clock, and makes the texts.
template <ModuleBus Bus>
CounterReadout pollCounter(Bus& bus, std::uint8_t moduleAddress, TStopwatch& stopwatch, const WallClock& clock)
{
    return readoutOf(readCount(bus, moduleAddress), stopwatch, clock);
}
