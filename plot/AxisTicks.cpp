// AxisTicks: steps of 1, 2 and 5 in the decade that gives about the wanted number of ticks.
#include "plot/AxisTicks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

TimeUnit timeUnitFor(double spanSeconds)
{
    if (spanSeconds <= 300)
        return {"s", 1};
    if (spanSeconds <= 5 * 3600)
        return {"min", 60};
    if (spanSeconds <= 5 * 86400)
        return {"h", 3600};
    return {"d", 86400};
}

Ticks roundTicks(double span, int wanted)
{
    const double rough = std::max(span, 1e-12) / std::max(wanted, 1);
    const double decade = std::pow(10.0, std::floor(std::log10(rough)));
    double step = decade;
    for (const double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * decade >= rough) {
            step = factor * decade;
            break;
        }
    return {step, std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)))};
}

std::vector<double> tickValues(double low, double high, const Ticks& ticks)
{
    std::vector<double> values;
    // bounded, for an interval below what a double tells apart at these values
    const double last = std::floor(high / ticks.interval);
    for (double k = std::ceil(low / ticks.interval); k <= last && values.size() < 1000; ++k)
        values.push_back(k * ticks.interval + 0.0); // never -0
    return values;
}

std::string tickLabel(double value, const Ticks& ticks)
{
    // as the axis's own printf-like form writes it, without the locale
    char text[400];
    const auto end = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed, ticks.decimals).ptr;
    return std::string(text, end);
}

Ticks spacedTicks(double low, double high, double pixels, const std::function<double(const std::string&)>& labelSize,
                  double gap, int wanted)
{
    const double span = high - low;
    for (int count = wanted; count >= 1; --count) {
        const Ticks ticks = roundTicks(span, count);
        double largest = 0;
        const auto values = tickValues(low, high, ticks);
        for (const double value : values)
            largest = std::max(largest, labelSize(tickLabel(value, ticks)));
        if (values.size() < 2 || ticks.interval / span * pixels >= largest + gap)
            return ticks;
    }
    return roundTicks(2 * span, 1); // an interval beyond the span: one tick or none
}

std::string startText(const std::string& utc)
{
    // as watch writes it; any other text is shown as it is
    if (utc.size() != 24 || utc[10] != 'T' || utc.back() != 'Z')
        return utc;
    return utc.substr(0, 10) + " " + utc.substr(11, 8) + " UTC";
}
