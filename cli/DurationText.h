// DurationText: times on the command line as people type them: "100ms", "60s", "10min", "1h30m", "2d", "2.5".
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// One or more parts, each digits with an optional fraction and a unit: ms; s, sec, second(s); m, min,
// minute(s); h, hr, hour(s); d, day(s). A lone number without a unit is seconds. No sign, no blanks.
// Whole milliseconds, rounded down. A time beyond MaximumDurationText comes back as that limit and one
// millisecond more, so that a range check refuses it by name rather than an overflow deep in the watch.
std::optional<std::chrono::milliseconds> parseDurationText(std::string_view text);

// Far beyond any limit that a command sets: a hundred years.
inline constexpr std::chrono::milliseconds MaximumDurationText = std::chrono::hours(24 * 36525);

// The shortest text of the parts above that names `duration`: "5h57m54s", "10ms", "3650d".
std::string durationText(std::chrono::milliseconds duration);
