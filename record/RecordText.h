// RecordText: the text forms of a record's rows and figures: CSV, the terminal's lines, the rate; without the locale.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "record/RecordFormat.h"
#include "measure/ClockRateFit.h"

// The module's seconds, ticks / 100 000, exactly, with five decimals.
std::string moduleSecondsText(std::uint64_t ticks);
// ISO 8601 in UTC with milliseconds and "Z".
std::string utcText(std::chrono::system_clock::time_point utc);
// The years of the times that a record holds: the system clock counts nanoseconds in 64 bits, from
// 1677-09-21 to 2262-04-11, and these are the whole years within that.
inline constexpr int FirstUtcYear = 1678;
inline constexpr int LastUtcYear = 2261;
// The time that utcText wrote, of the years FirstUtcYear to LastUtcYear; nullopt for any other text.
std::optional<std::chrono::system_clock::time_point> parseUtcText(std::string_view text);
// A step with its sign and milliseconds: "+0.600 s".
std::string stepText(double seconds);
// "1 reading", "2 readings": a count and its noun, singular for one.
std::string counted(std::int64_t count, const std::string& noun);

std::string csvHeader();
// RFC 4180: a field with a comma, a quote or a line end quoted; LF line ends, which every reader takes.
// No number where no module answered.
std::string csvRow(const RecordRow& row);
// The terminal's line for one reading; `read` prints the same without the offset.
std::string readingLine(const RecordRow& row, bool withOffset);
// "module clock +48.7 ppm ± 0.9 ppm over 600 s, 6000 readings", the rate to its standard error's first
// digit: "+48.73 ppm ± 0.04 ppm".
std::string rateLine(const ClockRate& rate);
