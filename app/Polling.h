// Polling: the window titles of the two polling states.
#pragma once

namespace Polling {
inline constexpr const char* RunningTitle = "Timer QX-580";
inline constexpr const char* PausedTitle = "Timer QX-580 (Pause)";
inline constexpr int IntervalMs = 100;
} // namespace Polling
