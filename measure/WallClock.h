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
inline double clockSeconds(const WallClock& clock)
{
    using namespace std::chrono;
    // floor, so that times before 1970 still truncate towards the earlier millisecond
    const auto ms = floor<milliseconds>(clock.now().time_since_epoch());
    return static_cast<double>(ms.count()) / 1000.0;
}
