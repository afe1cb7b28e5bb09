// ScpiResponse: numbers through to_chars, which no locale reaches.
#include "scpi/ScpiResponse.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>

std::string ScpiResponse::real(double value)
{
    if (!std::isfinite(value))
        return std::string(NotANumber);
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 9).ptr;
    std::string result(text, end);
    // to_chars writes "1.500000000e-03"; NR3 takes a capital E
    for (char& c : result)
        if (c == 'e')
            c = 'E';
    return result;
}

std::string ScpiResponse::decimal(double value, int places)
{
    char text[400];
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, places).ptr);
}

std::string ScpiResponse::quoted(std::string_view text)
{
    std::string result = "\"";
    for (const char c : text)
        result.append(c == '"' ? 2 : 1, c);
    return result + "\"";
}

std::string ScpiResponse::block(std::string_view bytes)
{
    const std::string length = std::to_string(bytes.size());
    std::string block;
    block.reserve(2 + length.size() + bytes.size());
    block.append(1, '#').append(std::to_string(length.size())).append(length).append(bytes);
    return block;
}

std::string ScpiResponse::realBlock(std::span<const double> values, bool swapped)
{
    std::string bytes;
    bytes.reserve(values.size() * sizeof(double));
    for (const double value : values) {
        auto bits = std::bit_cast<std::array<char, sizeof value>>(value);
        // the host's order is little-endian or big-endian; each is one of the two that the client asks for
        if ((std::endian::native == std::endian::big) == swapped)
            std::reverse(bits.begin(), bits.end());
        bytes.append(bits.begin(), bits.end());
    }
    return block(bytes);
}
