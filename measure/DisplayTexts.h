// DisplayTexts: the count, module time and internal time as the window shows them, whatever the locale.
#pragma once

#include <cstdint>
#include <string>

// Plain decimal digits.
std::string countText(std::uint32_t count);
// count / 100 000 to one decimal, an exact half rounding up, worked out in integers.
std::string moduleTimeText(std::uint32_t count);
// Fixed point with one decimal, halves away from zero; a negative value keeps its "-" even as -0.0.
std::string secondsText(double seconds);
