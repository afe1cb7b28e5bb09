// DurationText: times on the command line, such as "100ms", "60s", "10m", "1h" or "2.5" (seconds).
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

// Digits with an optional fraction, then an optional unit ms, s, m or h (seconds when none);
// nothing else, no sign. Whole milliseconds, rounded down.
std::optional<std::chrono::milliseconds> parseDurationText(std::string_view text);
