// Pace: the rhythm of watch's readings on the PC's monotonic clock, real in the program and stepped in tests.
#pragma once

#include <chrono>

#include "port/MonotonicClock.h"

// Its sinceOrigin() is the time since the watch began.
class Pace : public MonotonicClock {
public:
    // Waits until sinceOrigin() reaches `when`; false when the user asked to stop meanwhile (Ctrl+C, SIGTERM).
    virtual bool waitUntil(std::chrono::nanoseconds when) = 0;
};
