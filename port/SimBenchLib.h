// The simulated driver library's functions for its bench of printer ports and modules, beside the four of
// PortLib.h, which no other library has. The bench outlives the program: every simulated program of the
// user shares it. Each is weak, so that a program on another library finds it null.
#pragma once

#include <cstdint>

extern "C" {
// The rate error in ppm of the modules' crystal for a bench that this process makes or power-cycles;
// called before OpenTVicPort. A bench that is already there keeps its rate (the library says so).
__attribute__((weak)) void SimBenchCrystalPpm(double ppm);
// Powers the bench off and on: every module counts from 0 again, as at its first power-on, at the rate
// of SimBenchCrystalPpm, else of the environment's QX580_SIM_PPM, else the bench's own. Nonzero when
// done; 0 when there is no bench to reach (the library has said why on standard error).
__attribute__((weak)) std::int32_t SimBenchPowerCycle();
}

// The widest crystal error a simulated bench takes, from either side: a crystal's error is tens of ppm,
// and a record takes a module more than 1 % off as stepping.
inline constexpr double SimBenchMaxPpm = 10'000;
