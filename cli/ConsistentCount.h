// ConsistentCount: a count reading that no carry between two byte reads has torn.
#pragma once

#include <cstdint>

class RegisterBus;

struct CountReading {
    std::uint32_t count = 0;
    // False when every read in the allowance was torn or the count ran wild: the value is not to be trusted.
    bool consistent = false;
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

    ConsistentCount(RegisterBus& bus, std::uint8_t base) : bus_(bus), base_(base) {}

    CountReading read();
    std::int64_t rereads() const { return rereads_; }

private:
    RegisterBus& bus_;
    std::uint8_t base_;
    std::int64_t rereads_ = 0;
};
