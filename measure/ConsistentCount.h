// ConsistentCount: a count reading that no carry between two byte reads has torn.
#pragma once

#include <chrono>
#include <cstdint>

class MonotonicClock;
class PrinterPortBus;
class WallClock;

struct CountReading {
    std::uint32_t count = 0;
    // False when every read in the allowance was torn or the count ran wild: the value is not to be trusted.
    bool consistent = false;
};

// A count reading with the PC's wall-clock and monotonic time at its middle.
struct TimedReading {
    std::chrono::system_clock::time_point utc;
    std::chrono::nanoseconds monotonic{0};
    // Half the time that the reading took: how far the count's moment may lie from the times.
    std::chrono::nanoseconds uncertainty{0};
    std::uint32_t count = 0;
    bool consistent = true;
};

// The four bytes are read one after the other while the count runs, so a carry between two of them
// tears the value by about 256, 65 536 or 2^24 ticks. Two whole readings in a row can differ only by the
// few ticks that the reads took; a torn one stands that far off its neighbour, so a pair that differs by
// less than TornStep - and not backwards - holds an untorn first reading. Otherwise the later reading
// is paired with a fresh one, and that read again counts as a re-read.
class ConsistentCount {
public:
    // Less than the smallest tear (256 less the ticks of one reading) and far more than two readings take.
    static constexpr std::uint32_t TornStep = 128;
    static constexpr int MaxRereads = 8;
    // A reading that took longer than this was held up (the process lost the processor between the clock
    // and the bus), so its time says little about its count: it is taken again, a few times at most.
    static constexpr std::chrono::milliseconds SlowReading{1};
    static constexpr int MaxRetakes = 3;

    ConsistentCount(PrinterPortBus& bus, std::uint8_t base) : bus_(bus), base_(base) {}

    CountReading read();
    // Both PC clocks read before and after, the reading's times their middles. The monotonic clock is
    // read inside the wall clock's bracket, so that the two middles differ by the clocks' difference.
    TimedReading readTimed(const WallClock& wall, const MonotonicClock& monotonic);
    std::int64_t rereads() const { return rereads_; }
    std::int64_t retakes() const { return retakes_; }

private:
    PrinterPortBus& bus_;
    std::uint8_t base_;
    std::int64_t rereads_ = 0;
    std::int64_t retakes_ = 0;
};
