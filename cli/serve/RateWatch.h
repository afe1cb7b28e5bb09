// RateWatch: what a client's clock-rate watch gives the instrument: when its next reading is due, the reading, the rate.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "measure/ClockRateFit.h"

class RateWatch {
public:
    virtual ~RateWatch() = default;
    // On the server's monotonic clock; the first reading is due at once.
    virtual std::chrono::nanoseconds due() const = 0;
    // The reading that is due; the next falls due on the interval's grid ahead.
    virtual void read() = 0;
    virtual ClockRate rate() const = 0;
};

// A watch of the module at `address` on `portName`, a reading every `interval`.
using RateWatchMaker = std::function<std::unique_ptr<RateWatch>(const std::string& portName, std::uint8_t address,
                                                                std::chrono::nanoseconds interval)>;
