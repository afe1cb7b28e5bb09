// AxisTicks: steps of 1, 2 and 5 in the decade that gives about the wanted number of ticks.
#include "cli/plot/AxisTicks.h"

#include <algorithm>
#include <cmath>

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
    const double rough = std::max(span, 1e-12) / std::max(wanted, 2);
    const double decade = std::pow(10.0, std::floor(std::log10(rough)));
    double step = decade;
    for (const double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * decade >= rough) {
            step = factor * decade;
            break;
        }
    return {step, std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)))};
}

std::string startText(const std::string& utc)
{
    // as watch writes it; any other text is shown as it is
    if (utc.size() != 24 || utc[10] != 'T' || utc.back() != 'Z')
        return utc;
    return utc.substr(0, 10) + " " + utc.substr(11, 8) + " UTC";
}
