// WatchRecord: the steps of either clock found against the monotonic clock, and the fit fed in segments.
#include "record/WatchRecord.h"

#include <cmath>
#include <utility>

#include "record/RecordText.h"
#include "measure/CountUnwrap.h"
#include "port/qx580_bus.h"

namespace {

constexpr double TicksPerSecond = QX580_COUNTS_PER_SECOND;
constexpr std::int64_t MicrosecondsPerTick = 1'000'000 / QX580_COUNTS_PER_SECOND;

double seconds(std::chrono::nanoseconds time) { return std::chrono::duration<double>(time).count(); }

// round<microseconds>(later - earlier), a half to the even microsecond, without that difference in
// nanoseconds, which overflows for times over 292 years apart (a record of 1700 continued today): whole
// microseconds apart, and the rest below one.
std::chrono::microseconds microsecondsBetween(std::chrono::system_clock::time_point later,
                                              std::chrono::system_clock::time_point earlier)
{
    using namespace std::chrono;
    const auto laterMicros = floor<microseconds>(later), earlierMicros = floor<microseconds>(earlier);
    microseconds whole = laterMicros - earlierMicros;
    nanoseconds rest = (later - laterMicros) - (earlier - earlierMicros); // within a microsecond either way
    if (rest < nanoseconds::zero()) {
        --whole;
        rest += microseconds(1);
    }
    const bool up = rest > 500ns || (rest == 500ns && whole.count() % 2 != 0);
    return whole + microseconds(up ? 1 : 0);
}

} // namespace

void WatchRecord::note(RecordRow& row, const std::string& text)
{
    if (!row.note.empty())
        row.note += RecordNote::Separator;
    row.note += text;
}

RecordRow WatchRecord::add(const TimedReading& reading)
{
    if (!origin_)
        origin_ = reading.utc;
    ++readings_;
    RecordRow row;
    if (std::exchange(continues_, false))
        note(row, std::string(RecordNote::Continued));
    row.utc = reading.utc;
    row.count = reading.count;
    // whole microseconds, as the record writes them, so that a fit of the record's numbers is this fit
    const auto micros = microsecondsBetween(reading.utc, *origin_);
    row.pcSeconds = static_cast<double>(micros.count()) / 1e6;
    notePcJump(reading, row);
    last_ = reading;

    // Nobody answered, and it is no wrap either.
    if (reading.count == ModuleRegisters::UnansweredCount) {
        row.answered = false;
        note(row, std::string(RecordNote::NoAnswer));
        ++unanswered_;
    } else if (!reading.consistent) {
        note(row, std::string(RecordNote::Torn));
        ++torn_;
    } else {
        placeOnModuleClock(reading, row);
    }
    return row;
}

void WatchRecord::notePcJump(const TimedReading& reading, RecordRow& row)
{
    if (!last_)
        return;
    const auto wallStep = reading.utc - last_->utc;
    const auto jump = std::chrono::duration_cast<std::chrono::nanoseconds>(wallStep) -
                      (reading.monotonic - last_->monotonic);
    if (std::chrono::abs(jump) <= PcJumpLimit + reading.uncertainty + last_->uncertainty)
        return;
    note(row, std::string(RecordNote::PcJump) + stepText(seconds(jump)));
    row.step = true;
    ++pcJumps_;
    segmentBreak_ = true;
}

std::optional<std::uint64_t> WatchRecord::followCount(const TimedReading& reading, RecordRow& row)
{
    const double elapsed = seconds(reading.monotonic - placed_->monotonic);
    const double limit =
        seconds(ModuleStepLimit + reading.uncertainty + placed_->uncertainty) + ModuleRateLimit * elapsed;
    if (reading.count == placed_->count && elapsed > limit) {
        if (!placed_->stopped)
            stepped(row); // the last reading already held the stopped count: the fit takes it back
        return standing(reading, row, placed_->ticks, RecordNote::ModuleStopped);
    }
    std::uint64_t ticks = unwrapCount(reading.count, static_cast<double>(placed_->ticks) + elapsed * TicksPerSecond);
    // the signed differences: a Reset leaves fewer ticks than the last reading's
    const double moved = static_cast<double>(static_cast<std::int64_t>(ticks - placed_->ticks)) / TicksPerSecond;
    const double step = moved - elapsed;
    if (!placed_->stopped && std::fabs(step) <= limit)
        return ticks;
    // a count that went back to what a module counts from 0 in the time since the last reading: a Reset
    // or a power cycle, where no forward move within that time (a wrap, then a Stop) explains it
    const bool forward = moved >= 0 && moved <= elapsed + limit;
    const bool reset =
        !forward && reading.count < placed_->count && reading.count <= (elapsed + limit) * TicksPerSecond;
    // as running: a module that was stopped and stays so shows it at the next reading
    if (reset) {
        note(row, std::string(RecordNote::ModuleReset));
        ticks = reading.count;
    } else if (placed_->stopped) {
        note(row, std::string(RecordNote::ModuleStarted));
    } else if (step < -limit && moved >= 0) {
        // it ran for a part of the time only: stopped since the last reading
        stepped(row);
        return standing(reading, row, ticks, RecordNote::ModuleStopped);
    } else {
        note(row, std::string(RecordNote::ModuleStep) + stepText(step));
        ticks = reading.count;
    }
    stepped(row);
    return ticks;
}

void WatchRecord::stepped(RecordRow& row)
{
    row.step = true;
    ++moduleSteps_;
    segmentBreak_ = true;
}

std::optional<std::uint64_t> WatchRecord::standing(const TimedReading& reading, RecordRow& row, std::uint64_t ticks,
                                                   std::string_view why)
{
    note(row, std::string(why));
    row.ticks = ticks;
    fit_.stood(static_cast<double>(ticks) / TicksPerSecond);
    placed_ = Placed{reading.count, ticks, reading.monotonic, reading.uncertainty, true};
    return std::nullopt;
}

void WatchRecord::placeOnModuleClock(const TimedReading& reading, RecordRow& row)
{
    const auto ticks = placed_ ? followCount(reading, row) : std::optional<std::uint64_t>(reading.count);
    if (!ticks)
        return;
    placed_ = Placed{reading.count, *ticks, reading.monotonic, reading.uncertainty, false};
    row.ticks = ticks;

    const std::int64_t micros = std::llround(row.pcSeconds * 1e6); // exactly the whole microseconds above
    if (segmentBreak_) {
        fit_.breakSegment();
        originTicks_ = *ticks;
        originMicros_ = micros;
        segmentBreak_ = false;
    }
    // in whole microseconds, which a tick is a whole number of: an offset that is none reads 0.000, never -0.000
    const auto moduleMicros = static_cast<std::int64_t>(*ticks - originTicks_) * MicrosecondsPerTick;
    row.offsetMs = static_cast<double>(moduleMicros - (micros - originMicros_)) / 1000.0;
    // module_s as the record writes it: ticks / 100 000 is exact in its five decimals
    fit_.add(row.pcSeconds, static_cast<double>(*ticks) / TicksPerSecond);
}
