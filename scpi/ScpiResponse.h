// ScpiResponse: the forms of SCPI's response data that the instrument answers in.
#pragma once

#include <string>
#include <string_view>

// NR1 for an integer is std::to_string's; NR3 for a real ("1.500000000E-03"), and 9.91E37 for a value
// not known.
namespace ScpiResponse {
inline constexpr std::string_view NotANumber = "9.91E37";
std::string real(double value);
// NR2 with `places` decimals ("12.34567"), which reads back exactly where the value has no more.
std::string decimal(double value, int places);
// A string in double quotes, each quote in it doubled.
std::string quoted(std::string_view text);
} // namespace ScpiResponse
