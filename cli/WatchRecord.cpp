// WatchRecord: the rows of the record and their CSV and terminal forms, without the locale.
#include "cli/WatchRecord.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

// The module's count advances 100 000 ticks a second, the same divisor that moduleSecondsText uses
// for its five decimals.
constexpr double TicksPerSecond = 100'000.0;

// to_chars, not printf: a program that sets the locale (the plot's Qt does) would get a decimal comma.
std::string fixed(double value, int places, bool sign = false)
{
    char text[400];
    const auto end = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed, places).ptr;
    std::string result(text, end);
    // to_chars writes the minus itself, so only a non-negative value gains a '+': 0.5 with three
    // places gives "+0.500".
    if (sign && result.front() != '-')
        result.insert(result.begin(), '+');
    return result;
}

} // namespace

double WatchRecord::secondsSinceFirst(std::chrono::system_clock::time_point utc) const
{
    // Only valid after add has set firstUtc_, so the very first reading, answered or not, gets
    // pc_s 0.
    return std::chrono::duration<double>(utc - *firstUtc_).count();
}

RecordRow WatchRecord::add(const TimedReading& reading)
{
    if (!firstUtc_)
        firstUtc_ = reading.utc;
    ++readings_;
    RecordRow row;
    row.utc = reading.utc;
    row.count = reading.count;
    row.pcSeconds = secondsSinceFirst(reading.utc);

    // Nobody answered, and it is no wrap either.
    if (reading.count == ModuleRegisters::UnansweredCount) {
        row.answered = false;
        row.note = RecordNote::NoAnswer;
        ++unanswered_;
        return row;
    }
    if (!reading.consistent) {
        row.note = RecordNote::Inconsistent;
        ++torn_;
        return row;
    }

    // The unwrap has no last value until the first answered, consistent reading, which becomes the
    // origin of the offsets.
    const bool first = !unwrap_.last();
    const std::uint64_t ticks = unwrap_.next(reading.count);
    row.ticks = ticks;
    if (first) {
        originPc_ = row.pcSeconds;
        originTicks_ = ticks;
    } else {
        // With 100 ms readings, a PC step of 3600.1 s against 10 000 ticks (0.1 s) differs by 3600
        // s, over JumpSeconds: the note reads "PC clock jump of +3600.000 s" and the fit starts a
        // new segment.
        const double pcStep = row.pcSeconds - lastPc_;
        const double moduleStep = static_cast<double>(ticks - lastTicks_) / TicksPerSecond;
        if (std::fabs(pcStep - moduleStep) > JumpSeconds) {
            row.pcJumpSeconds = pcStep - moduleStep;
            row.note = RecordNote::PcJump + fixed(*row.pcJumpSeconds, 3, true) + " s";
            ++pcJumps_;
            fit_.breakSegment();
        }
    }
    // Updated after a jump too, so the next step is measured from this reading, not from before
    // the jump.
    lastPc_ = row.pcSeconds;
    lastTicks_ = ticks;
    // The origin is never reset, so offsets after a jump still carry its step; module 10.00010 s
    // against PC 10.0 s gives +0.1 ms.
    const double moduleSeconds = static_cast<double>(ticks - originTicks_) / TicksPerSecond;
    const double pcSeconds = row.pcSeconds - originPc_;
    row.offsetMs = (moduleSeconds - pcSeconds) * 1000.0;
    fit_.add(pcSeconds, moduleSeconds);
    return row;
}

std::string moduleSecondsText(std::uint64_t ticks)
{
    char fraction[8];
    // The remainder is zero-padded to five digits: 1 234 505 ticks become "12" and "34505", so
    // "12.34505".
    std::snprintf(fraction, sizeof fraction, "%05llu", static_cast<unsigned long long>(ticks % 100'000u));
    return std::to_string(ticks / 100'000u) + "." + fraction;
}

std::string utcText(std::chrono::system_clock::time_point utc)
{
    using namespace std::chrono;
    // Flooring to milliseconds first keeps the text from rounding up into the next second.
    const auto ms = floor<milliseconds>(utc);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss time{ms - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()), static_cast<long long>(time.subseconds().count()));
    return text;
}

std::string csvHeader() { return "utc,count,ticks,module_s,pc_s,offset_ms,note\n"; }

std::string csvRow(const RecordRow& row)
{
    // appended piece by piece: g++ 12 warns falsely (-Wrestrict) about "," + a temporary string
    std::string line = utcText(row.utc);
    // An absent value leaves its field empty, so every row keeps the header's seven columns.
    for (const std::string& field : {std::to_string(row.count), row.ticks ? std::to_string(*row.ticks) : "",
                                     row.ticks ? moduleSecondsText(*row.ticks) : "", fixed(row.pcSeconds, 6),
                                     row.offsetMs ? fixed(*row.offsetMs, 3) : "", row.note}) {
        line += ',';
        line += field; // no note holds a comma or a quote
    }
    line += '\n';
    return line;
}

std::string readingLine(const RecordRow& row, bool withOffset)
{
    std::string line = utcText(row.utc) + "  count " + std::to_string(row.count);
    if (row.ticks)
        line += "  module " + moduleSecondsText(*row.ticks) + " s";
    // The offset is shown only when asked for and present; unanswered and torn readings have none.
    if (withOffset && row.offsetMs)
        line += "  offset " + fixed(*row.offsetMs, 3, true) + " ms";
    if (!row.note.empty())
        line += "  (" + row.note + ")";
    return line + "\n";
}

std::string rateLine(const ClockRate& rate)
{
    // Without a valid rate the line gives the readings it had instead of a ppm figure.
    if (!rate.valid)
        return "module clock: too few readings for a rate (" + std::to_string(rate.readings) + ")";
    return "module clock " + fixed(rate.ppm, 1, true) + " ppm \u00B1 " + fixed(rate.uncertaintyPpm, 1) + " over " +
           fixed(rate.spanSeconds, 0) + " s, " + std::to_string(rate.readings) + " readings";
}
