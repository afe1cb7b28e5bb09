// AxisTicks: round tick values for a plot's axes, and the time unit that suits a record's length.
#pragma once

#include <string>

struct TimeUnit {
    const char* name; // "s", "min", "h" or "d"
    double seconds;
};

// Seconds up to 5 minutes, minutes up to 5 hours, hours up to 5 days, then days.
TimeUnit timeUnitFor(double spanSeconds);

struct Ticks {
    // Ticks lie on whole multiples of `interval`: 1, 2 or 5 times a power of ten.
    double interval;
    // Decimals that the labels need to tell two ticks apart.
    int decimals;
};

// About `wanted` ticks over a span; never fewer than two.
Ticks roundTicks(double span, int wanted = 8);

// The start time of a record as a title shows it: "2026-12-16 00:00:00 UTC" from "2026-12-16T00:00:00.000Z".
std::string startText(const std::string& utc);
