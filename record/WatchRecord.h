// WatchRecord: readings placed on the module's clock and the PC's: ticks, offsets, steps and the fit.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "record/RecordFormat.h"
#include "measure/ConsistentCount.h"
#include "measure/SegmentFit.h"

// Each reading is held against the one before on the PC's monotonic clock, which never steps:
// - the wall clock minus the monotonic clock moves only when the PC's clock is set (by hand, by ntpd for
//   an offset over 128 ms): a PC clock jump, whatever its size above the readings' own uncertainty;
// - the count moves as the monotonic time did, within the crystal's error; otherwise the module stepped:
//   a count that went back to what it could have counted since 0 is a Reset (or a power cycle), one
//   that does not move at all or moved for a part of the time only a Stop, one that moves again a
//   Start, and any other a step of its size.
// Either step begins a new segment: the fit leaves the step out, and the offsets start again from 0.
// After a module step the ticks start again from the count, so no step carries them 2^32 on.
class WatchRecord {
public:
    // Steps of the wall clock against the monotonic clock beyond this, and the readings' uncertainty,
    // are the PC clock's.
    static constexpr std::chrono::milliseconds PcJumpLimit{2};
    // A count off the monotonic time by more than this, the readings' uncertainty and ModuleRateLimit
    // of the time between them has stepped.
    static constexpr std::chrono::milliseconds ModuleStepLimit{2};
    // A crystal's error is tens of ppm; a module 1 % off is taken as stepping.
    static constexpr double ModuleRateLimit = 0.01;

    WatchRecord() = default;
    // Goes on in an earlier record: its first row notes so and begins a new segment, and pc_s counts on
    // from that record's first row where its time could be read.
    explicit WatchRecord(const RecordContinuation& earlier) : origin_(earlier.firstUtc), continues_(true) {}

    RecordRow add(const TimedReading& reading);
    ClockRate rate() const { return fit_.rate(); }

    std::int64_t readings() const { return readings_; }
    std::int64_t unanswered() const { return unanswered_; }
    std::int64_t torn() const { return torn_; }
    std::int64_t pcJumps() const { return pcJumps_; }
    std::int64_t moduleSteps() const { return moduleSteps_; }

private:
    // The last reading with a count: where the next one is expected.
    struct Placed {
        std::uint32_t count;
        std::uint64_t ticks;
        std::chrono::nanoseconds monotonic;
        std::chrono::nanoseconds uncertainty;
        bool stopped;
    };

    void notePcJump(const TimedReading& reading, RecordRow& row);
    void placeOnModuleClock(const TimedReading& reading, RecordRow& row);
    // The ticks of a reading after the last placed one, its step noted; nullopt while the module stands.
    std::optional<std::uint64_t> followCount(const TimedReading& reading, RecordRow& row);
    // A step of the module, which begins a new segment.
    void stepped(RecordRow& row);
    // A module that stands at `ticks` from this reading on, for the reason `why`; nullopt, for no offset.
    std::optional<std::uint64_t> standing(const TimedReading& reading, RecordRow& row, std::uint64_t ticks,
                                          std::string_view why);
    void note(RecordRow& row, const std::string& text);

    SegmentFit fit_;
    // Where pc_s counts from: the first reading's time, or that of the record it goes on in.
    std::optional<std::chrono::system_clock::time_point> origin_;
    bool continues_ = false;
    std::optional<TimedReading> last_;
    std::optional<Placed> placed_;
    // The next reading with a count begins a segment.
    bool segmentBreak_ = true;
    // The segment's first reading, the origin of its offsets: its ticks and its whole microseconds of PC time.
    std::uint64_t originTicks_ = 0;
    std::int64_t originMicros_ = 0;
    std::int64_t readings_ = 0, unanswered_ = 0, torn_ = 0, pcJumps_ = 0, moduleSteps_ = 0;
};
