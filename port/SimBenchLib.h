// The bounds of the simulated bench that its driver library and the programs that set it agree on.
#pragma once

// The widest crystal error a simulated bench takes, from either side: a crystal's error is tens of ppm,
// and a record takes a module more than 1 % off as stepping.
inline constexpr double SimBenchMaxPpm = 10'000;
