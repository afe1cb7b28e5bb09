// ServerWatch: ConsistentCount's readings into a WatchRecord, as qx580ctl watch takes them.
#include "serve/ServerWatch.h"

#include <algorithm>

#include "measure/ConsistentCount.h"
#include "port/MonotonicClock.h"

ServerWatch::ServerWatch(TVicPort& driver, const std::string& portName, std::uint8_t address,
                         std::chrono::nanoseconds interval, const WallClock& wall, const MonotonicClock& monotonic)
    : portName_(portName), address_(address), interval_(interval), wall_(wall), monotonic_(monotonic),
      bus_(driver, portName_), start_(monotonic.sinceOrigin())
{
}

void ServerWatch::read()
{
    ConsistentCount reader(bus_, address_);
    record_.add(reader.readTimed(wall_, monotonic_));
    // the next tick on the grid that is still ahead
    tick_ = std::max(tick_ + 1, (monotonic_.sinceOrigin() - start_) / interval_ + 1);
}
