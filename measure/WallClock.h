// WallClock: the PC's clock that the internal stopwatch runs on, replaceable so that tests step it.
#pragma once

#include <chrono>

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
};

class SystemWallClock final : public WallClock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

// Seconds of UTC wall-clock time with millisecond resolution. UTC neither falls back at local midnight
// nor jumps at daylight-saving changes, yet a deliberate change of the system clock still shows.
double clockSeconds(const WallClock& clock);
