// IntegerText: the conversion of a text into a 32-bit signed integer, used for the settings and the address box.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Leading spaces, then a decimal number with an optional sign, or a hexadecimal one after "$", "x",
// "X", "0x" or "0X" (at most 8 significant digits, taken as a 32-bit pattern); nothing may follow.
std::optional<std::int32_t> parseIntegerText(std::string_view text);
