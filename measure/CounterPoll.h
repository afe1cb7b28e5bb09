// CounterPoll: one poll tick, the four count registers read and the three display texts made.
#pragma once

#include <cstdint>
#include <string>

class PrinterPortBus;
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
std::uint32_t readCount(PrinterPortBus& bus, std::uint8_t base);
// Reads the count, then the clock (only while the stopwatch counts), and makes the texts.
CounterReadout pollCounter(PrinterPortBus& bus, std::uint8_t moduleAddress, TStopwatch& stopwatch,
                           const WallClock& clock);
