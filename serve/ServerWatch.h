// ServerWatch: the instrument's clock-rate watch for one client, on watch's own record.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "measure/ClockRateFit.h"
#include "port/PrinterPortBus.h"
#include "record/WatchRecord.h"

class MonotonicClock;
class TVicPort;
class WallClock;

// Its readings are watch's: untorn, on the interval's grid from its start, a reading that falls due
// while another runs late not made up, and a Reset, a Stop and Start or a step of the PC's clock
// beginning a new segment of the fit. The route is the one of its start, whatever the client's becomes.
class ServerWatch final {
public:
    ServerWatch(TVicPort& driver, const std::string& portName, std::uint8_t address, std::chrono::nanoseconds interval,
                const WallClock& wall, const MonotonicClock& monotonic);
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // On the server's monotonic clock; the first reading is due at once.
    std::chrono::nanoseconds due() const { return start_ + tick_ * interval_; }
    // Under the port's hold, as every reading.
    void read();
    ClockRate rate() const { return record_.rate(); }

private:
    const std::string portName_;
    const std::uint8_t address_;
    const std::chrono::nanoseconds interval_;
    const WallClock& wall_;
    const MonotonicClock& monotonic_;
    PrinterPortBus bus_;
    WatchRecord record_;
    const std::chrono::nanoseconds start_;
    std::int64_t tick_ = 0;
};
