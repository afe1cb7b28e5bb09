// DisplayTexts: exact decimal rounding, without the locale and without printf's round-half-even.
#include "measure/DisplayTexts.h"

#include <charconv>
#include <cmath>
#include <iterator>

std::string countText(std::uint32_t count) { return std::to_string(count); }

std::string moduleTimeText(std::uint32_t count)
{
    // count + 5 000 can pass the 32-bit range
    const std::uint64_t tenths = (static_cast<std::uint64_t>(count) + 5000u) / 10000u;
    return std::to_string(tenths / 10u) + "." + std::to_string(tenths % 10u);
}

namespace {

// Adds one to the decimal digits in `digits` (no point), carrying leftwards.
void incrementDigits(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

std::string secondsText(double seconds)
{
    if (!std::isfinite(seconds))
        return std::isnan(seconds) ? "nan" : (seconds < 0 ? "-inf" : "inf");

    // to_chars writes the exact binary value to as many places as asked, and never in the locale's
    // notation; 60 places hold every digit of a double that can reach the hundredths, so the rounding
    // below sees the true value.
    const double magnitude = std::fabs(seconds);
    char buffer[400]; // 309 integer digits at most, the point and 60 places
    const auto end = std::to_chars(std::begin(buffer), std::end(buffer), magnitude, std::chars_format::fixed, 60).ptr;
    const std::string exact(buffer, end);

    const std::size_t point = exact.find('.');
    // integer digits and the tenths digit, then round on the hundredths digit: ties go away from zero
    std::string digits = exact.substr(0, point) + exact[point + 1];
    const bool roundUp = exact[point + 2] >= '5';
    if (roundUp)
        incrementDigits(digits);

    std::string text = seconds < 0 ? "-" : "";
    text += digits.substr(0, digits.size() - 1);
    text += '.';
    text += digits.back();
    return text;
}
