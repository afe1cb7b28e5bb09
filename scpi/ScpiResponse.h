// ScpiResponse: the forms of SCPI's response data that the instrument answers in.
#pragma once

#include <span>
#include <string>
#include <string_view>

// NR1 for an integer is std::to_string's; NR3 for a real ("1.500000000E-03"), and 9.91E37 for a value
// not known.
namespace ScpiResponse {
inline constexpr std::string_view NotANumber = "9.91E37";
// The same as a value, for a block of reals.
inline constexpr double NotANumberValue = 9.91E37;
std::string real(double value);
// NR2 with `places` decimals ("12.34567"), which reads back exactly where the value has no more.
std::string decimal(double value, int places);
// A string in double quotes, each quote in it doubled.
std::string quoted(std::string_view text);
// An IEEE 488.2 definite-length block: "#", the number of digits of the length, the length, the bytes.
std::string block(std::string_view bytes);
// A block of IEEE 754 doubles, each most significant byte first (FORMat:BORDer NORMal), or least first
// where `swapped`.
std::string realBlock(std::span<const double> values, bool swapped);
} // namespace ScpiResponse
