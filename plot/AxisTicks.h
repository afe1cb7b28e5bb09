// AxisTicks: round tick values for a plot's axes, and the time unit that suits a record's length.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

// About `wanted` ticks over a span, one at least: an interval of at least span / wanted.
Ticks roundTicks(double span, int wanted = 8);

// The ticks' values over [low, high]: the multiples of the interval in it.
std::vector<double> tickValues(double low, double high, const Ticks& ticks);
// A tick's label as the axis writes it, "%.Nf" with the ticks' decimals.
std::string tickLabel(double value, const Ticks& ticks);

// Round ticks over [low, high] on an axis `pixels` long, about `wanted` of them, fewer where the labels
// are long: each label's size along the axis (a width across, a height up), measured by `labelSize`,
// stays `gap` clear of the next. Where not even two labels fit, at most one tick.
Ticks spacedTicks(double low, double high, double pixels, const std::function<double(const std::string&)>& labelSize,
                  double gap, int wanted = 8);

// The start time of a record as a title shows it: "2026-12-16 00:00:00 UTC" from "2026-12-16T00:00:00.000Z".
std::string startText(const std::string& utc);
