// IntegerText: a strict hand-written parser, so that no library's leniency leaks into the grammar.
#include "settings/IntegerText.h"

namespace {

std::optional<int> hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

std::optional<std::int32_t> parseHex(std::string_view digits)
{
    // A prefix with no digits after it, such as "$" alone, is no number.
    if (digits.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (char c : digits) {
        const auto digit = hexDigit(c);
        if (!digit)
            return std::nullopt;
        // Leading zeros do not count, so "$000000001" passes, while nine digits after the first
        // nonzero one fail; eight digits fill exactly 32 bits, so the shift never drops any.
        if (value != 0 || *digit != 0)
            ++significant;
        if (significant > 8)
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(*digit);
    }
    return static_cast<std::int32_t>(value); // the 32-bit pattern, so $FFFFFFFF is -1
}

std::optional<std::int32_t> parseDecimal(std::string_view text)
{
    bool negative = false;
    // A sign is allowed only here, so "-$1" fails on '$' and "$-1" fails on '-'.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    // The negative limit is one higher so that "-2147483648" parses; checking after each digit
    // keeps the 64-bit magnitude below 21474836490.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (char c : text) {
        // Trailing spaces and any other bytes fail, so "12 " gives nullopt.
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

} // namespace

std::optional<std::int32_t> parseIntegerText(std::string_view text)
{
    // Only spaces are skipped, not tabs.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"})
        if (text.starts_with(prefix))
            return parseHex(text.substr(prefix.size()));
    return parseDecimal(text);
}
