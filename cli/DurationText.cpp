// DurationText: a decimal number and a unit, read without the locale.
#include "cli/DurationText.h"

#include <charconv>
#include <cmath>

std::optional<std::chrono::milliseconds> parseDurationText(std::string_view text)
{
    std::size_t numberEnd = 0;
    while (numberEnd < text.size() && ((text[numberEnd] >= '0' && text[numberEnd] <= '9') || text[numberEnd] == '.'))
        ++numberEnd;
    if (numberEnd == 0 || text[0] == '.')
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + numberEnd, value);
    if (error != std::errc() || end != text.data() + numberEnd)
        return std::nullopt;

    const std::string_view unit = text.substr(numberEnd);
    double msPerUnit = 0;
    if (unit == "ms")
        msPerUnit = 1;
    else if (unit.empty() || unit == "s")
        msPerUnit = 1000;
    else if (unit == "m")
        msPerUnit = 60'000;
    else if (unit == "h")
        msPerUnit = 3'600'000;
    else
        return std::nullopt;
    const double ms = std::floor(value * msPerUnit);
    if (!(ms < 1e15)) // a thousand years of milliseconds: beyond any run, and beyond exact doubles soon
        return std::nullopt;
    return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}
