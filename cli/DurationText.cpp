// DurationText: parts of a number and a unit, read without the locale.
#include "cli/DurationText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

// A unit's spelling and its length in milliseconds.
struct Unit {
    std::string_view name;
    double milliseconds;
};

// Only lowercase spellings are listed; "m" is minutes, and "ms" is the only sub-second unit.
constexpr std::array<Unit, 19> Units{{
    {"ms", 1},         {"s", 1e3},        {"sec", 1e3},     {"secs", 1e3},     {"second", 1e3},
    {"seconds", 1e3},  {"m", 60e3},       {"min", 60e3},    {"mins", 60e3},    {"minute", 60e3},
    {"minutes", 60e3}, {"h", 3600e3},     {"hr", 3600e3},   {"hrs", 3600e3},   {"hour", 3600e3},
    {"hours", 3600e3}, {"d", 86400e3},    {"day", 86400e3}, {"days", 86400e3},
}};

// These are plain ASCII tests, independent of the locale, so "1H" is refused because 'H' is not a
// letter here.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return c >= 'a' && c <= 'z'; }

// Only an exact match counts, so "minu" and "" name no unit.
std::optional<double> unitMilliseconds(std::string_view name)
{
    for (const Unit& unit : Units)
        if (unit.name == name)
            return unit.milliseconds;
    return std::nullopt;
}

// One number at `at`, digits with an optional fraction; moves `at` past it.
std::optional<double> number(std::string_view text, std::size_t& at)
{
    // The run of digits and dots is taken first. `from_chars` must then consume all of it, so
    // "1.2.3" fails, because parsing stops after "1.2".
    std::size_t end = at;
    while (end < text.size() && (isDigit(text[end]) || text[end] == '.'))
        ++end;
    double value = 0;
    const auto [stop, error] = std::from_chars(text.data() + at, text.data() + end, value);
    // Testing `end == at` first keeps `text[at]` from being read at the end of the text. A leading
    // dot, as in ".5", is refused.
    if (end == at || !isDigit(text[at]) || error != std::errc() || stop != text.data() + end)
        return std::nullopt;
    at = end;
    return value;
}

} // namespace

std::optional<std::chrono::milliseconds> parseDurationText(std::string_view text)
{
    double total = 0;
    std::size_t at = 0;
    // A bare number is seconds: "90" gives 90000 ms.
    if (const auto seconds = number(text, at); seconds && at == text.size()) {
        total = *seconds * 1e3;
    } else {
        // Otherwise the text is parts of a number followed by a unit, and every part needs both.
        // "1h30m" gives 3600000 + 1800000 = 5400000, whereas "5 min" fails at the space, since the
        // unit it reads is empty.
        for (at = 0; at < text.size();) {
            const auto value = number(text, at);
            std::size_t end = at;
            while (end < text.size() && isLetter(text[end]))
                ++end;
            const auto unit = unitMilliseconds(text.substr(at, end - at));
            if (!value || !unit)
                return std::nullopt;
            total += *value * *unit;
            at = end;
        }
        // An empty text skips the loop and would otherwise total 0, so it is refused here.
        if (text.empty())
            return std::nullopt;
    }
    const double limit = static_cast<double>(MaximumDurationText.count());
    // Fractions of a millisecond are dropped ("1.5ms" gives 1). The total is capped one past the
    // limit, so an overlong text still reads as too long and the conversion to int64 cannot
    // overflow.
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::fmin(std::floor(total), limit + 1)));
}

std::string durationText(std::chrono::milliseconds duration)
{
    std::string text;
    auto left = duration.count();
    // Units run from the largest down, and a unit with nothing in it is skipped: 86401000 ms gives
    // "1d1s". The output uses spellings that `parseDurationText` reads back.
    for (const auto& [name, ms] : {std::pair{"d", 86'400'000LL}, {"h", 3'600'000LL}, {"m", 60'000LL}, {"s", 1000LL}}) {
        if (left >= ms) {
            text += std::to_string(left / ms) + name;
            left %= ms;
        }
    }
    // Leftover milliseconds are written, and so is zero when nothing else was: 0 gives "0ms" and
    // 1500 gives "1s500ms".
    if (left > 0 || text.empty())
        text += std::to_string(left) + "ms";
    return text;
}
