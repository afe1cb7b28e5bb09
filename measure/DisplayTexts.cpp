// DisplayTexts: exact decimal rounding, without the locale and without printf's round-half-even.
#include "measure/DisplayTexts.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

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

namespace {

// The exact decimal expansion, for magnitudes too large for the tenths to fit in 64 bits.
std::string largeSecondsText(double magnitude)
{
    // to_chars writes the exact binary value to as many places as asked, and never in the locale's
    // notation; 60 places hold every digit of a double that can reach the hundredths, so the rounding
    // below sees the true value.
    char buffer[400]; // 309 integer digits at most, the point and 60 places
    const auto end = std::to_chars(std::begin(buffer), std::end(buffer), magnitude, std::chars_format::fixed, 60).ptr;
    const std::string exact(buffer, end);

    const std::size_t point = exact.find('.');
    // integer digits and the tenths digit, then round on the hundredths digit: ties go away from zero
    std::string digits = exact.substr(0, point) + exact[point + 1];
    if (exact[point + 2] >= '5')
        incrementDigits(digits);
    return digits.substr(0, digits.size() - 1) + '.' + digits.back();
}

} // namespace

std::string secondsText(double seconds)
{
    if (!std::isfinite(seconds))
        return std::isnan(seconds) ? "nan" : (seconds < 0 ? "-inf" : "inf");

    const double magnitude = std::fabs(seconds);
    std::string text = seconds < 0 ? "-" : "";
    if (magnitude >= 1e15) {
        text += largeSecondsText(magnitude);
        return text;
    }
    // A double's 53 bits times ten need at most 57, so the tenths and their remainder are exact in long
    // double; the remainder decides the rounding, ties away from zero. Unlike the exact expansion, this
    // makes no allocation for the short texts of a running stopwatch.
    static_assert(std::numeric_limits<long double>::digits >= 57);
    const long double tens = static_cast<long double>(magnitude) * 10;
    auto tenths = static_cast<std::uint64_t>(tens);
    if (tens - static_cast<long double>(tenths) >= 0.5L)
        ++tenths;
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), tenths / 10).ptr;
    text.append(digits, end);
    text += '.';
    text += static_cast<char>('0' + tenths % 10);
    return text;
}
