// Fuzzes the integer text conversion against a slow reference reading of the same grammar.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/IntegerText.h"

namespace {

// The grammar once more, by arbitrary precision on a string of digits: a second opinion, not a copy.
std::optional<std::int64_t> reference(std::string text)
{
    // Strips leading spaces only. A text of nothing but spaces is left empty and is rejected
    // below.
    text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
    int base = 10;
    // The first prefix that matches wins and switches to base 16. A hex text then takes no sign.
    for (const char* prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.rfind(prefix, 0) == 0) {
            text.erase(0, std::string(prefix).size());
            base = 16;
            break;
        }
    }
    bool negative = false;
    // A sign is read only in decimal, so "-0x1" and "0x-1" both fail.
    if (base == 10 && !text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.erase(0, 1);
    }
    if (text.empty() || text.find_first_not_of(base == 16 ? "0123456789abcdefABCDEF" : "0123456789") !=
                            std::string::npos)
        return std::nullopt;
    // Strips leading zeros but keeps one digit, so "000" becomes "0". The min also covers the
    // all-zero case, where find returns npos.
    text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
    // Past the zeros, more than 8 hex or 10 decimal digits cannot fit 32 bits. This also keeps
    // strtoll within range.
    if (text.size() > (base == 16 ? 8u : 10u))
        return std::nullopt;
    const std::int64_t magnitude = std::strtoll(text.c_str(), nullptr, base);
    if (base == 16)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    // The decimal range is lopsided: "-2147483648" is accepted, "2147483648" is not.
    if (magnitude > (negative ? 2147483648LL : 2147483647LL))
        return std::nullopt;
    return negative ? -magnitude : magnitude;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = parseIntegerText(text);
    // A text holding a NUL byte is expected to be rejected by parseIntegerText, without asking the
    // reference.
    const auto expected = text.find('\0') == std::string::npos ? reference(text) : std::nullopt;
    // Disagreement on acceptance or on value aborts, which the fuzzer records as a crash.
    if (parsed.has_value() != expected.has_value() || (parsed && *parsed != *expected))
        std::abort();
    return 0;
}
