// WatchRecord: readings turned into the record's rows, the count unwrapped and the clock-rate fit fed.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "measure/ConsistentCount.h"
#include "measure/ClockRateFit.h"
#include "measure/CountUnwrap.h"
#include "measure/PortState.h"

struct RecordRow {
    std::chrono::system_clock::time_point utc;
    std::uint32_t count = 0;
    // Absent for a reading that has no place in the count: no module answered, or it stayed torn.
    std::optional<std::uint64_t> ticks;
    double pcSeconds = 0;
    std::optional<double> offsetMs;
    // Empty, or one of the notes below.
    std::string note;
    bool answered = true;
    // The step of the PC clock that this reading shows and the module does not, when it passes 1 s.
    std::optional<double> pcJumpSeconds;
};

namespace RecordNote {
inline constexpr const char* NoAnswer = NoModuleAnswers;
inline constexpr const char* Inconsistent = "torn reading, left out";
// Followed by the step, "+3600.000 s".
inline constexpr const char* PcJump = "PC clock jump of ";
} // namespace RecordNote

class WatchRecord {
public:
    // Steps larger than this between two readings that the module does not show are the PC clock's.
    static constexpr double JumpSeconds = 1.0;

    RecordRow add(const TimedReading& reading);
    ClockRate rate() const { return fit_.rate(); }

    std::int64_t readings() const { return readings_; }
    std::int64_t unanswered() const { return unanswered_; }
    std::int64_t torn() const { return torn_; }
    std::int64_t pcJumps() const { return pcJumps_; }

private:
    double secondsSinceFirst(std::chrono::system_clock::time_point utc) const;

    CountUnwrap unwrap_;
    ClockRateFit fit_;
    std::optional<std::chrono::system_clock::time_point> firstUtc_;
    // The first and the latest answered reading: PC seconds and ticks.
    double originPc_ = 0;
    std::uint64_t originTicks_ = 0;
    double lastPc_ = 0;
    std::uint64_t lastTicks_ = 0;
    std::int64_t readings_ = 0, unanswered_ = 0, torn_ = 0, pcJumps_ = 0;
};

// The module's seconds, ticks / 100 000, exactly, with five decimals.
std::string moduleSecondsText(std::uint64_t ticks);
// ISO 8601 in UTC with milliseconds and "Z".
std::string utcText(std::chrono::system_clock::time_point utc);

std::string csvHeader();
std::string csvRow(const RecordRow& row);
// The terminal's line for one reading; `read` prints the same without the offset.
std::string readingLine(const RecordRow& row, bool withOffset);
// "module clock +48.7 ppm ± 0.9 over 600 s, 6000 readings".
std::string rateLine(const ClockRate& rate);
