// Pace: the rhythm of watch's readings, real in the program and stepped in tests.
#pragma once

#include <chrono>

class Pace {
public:
    virtual ~Pace() = default;
    // Time since the watch began, on a clock that never jumps.
    virtual std::chrono::nanoseconds elapsed() const = 0;
    // Waits until `elapsed` reaches `when`; false when the user asked to stop meanwhile (Ctrl+C, SIGTERM).
    virtual bool waitUntil(std::chrono::nanoseconds when) = 0;
};
