// Watch: readings at a steady interval into the record, with the clock rate during and after.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

class Pace;
class RegisterBus;
class WallClock;

struct WatchSettings {
    std::uint8_t address = 0;
    std::chrono::milliseconds interval{100};
    std::optional<std::chrono::milliseconds> duration;
    std::optional<std::chrono::milliseconds> report;
    bool keepGoing = false;
    // Said after "no module answers" when a reading finds none: where and why, in the driver's words.
    std::string whereLine;
};

struct WatchStreams {
    // Each reading's row: CSV rows when `csv`, else terminal lines.
    std::ostream& rows;
    bool csv;
    // Rate reports, clock jumps and the summary.
    std::ostream& reports;
    std::ostream& errors;
};

// "qx580ctl: no module answers at address 4 on LPT2 (...)": the line that ends a command without an answer.
std::string noAnswerLine(std::uint8_t address, const std::string& whereLine);

// Returns the exit status: 0 at the end of the duration or on a stop request, 1 when no module
// answered and `keepGoing` is off. Every row is flushed as it is written.
int runWatch(RegisterBus& bus, const WallClock& clock, Pace& pace, const WatchSettings& settings,
             WatchStreams streams);
