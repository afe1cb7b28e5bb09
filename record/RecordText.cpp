// RecordText: numbers through to_chars, which no locale reaches.
#include "record/RecordText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "port/qx580_bus.h"

namespace {

// to_chars, not printf: a program that sets the locale (the plot's Qt does) would get a decimal comma.
std::string fixed(double value, int places, bool sign = false)
{
    char text[400];
    const auto end = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed, places).ptr;
    std::string result(text, end);
    // a value that rounds to nothing has no sign of its own: "-0.0" would read as a finding
    if (result.front() == '-' && result.find_first_not_of("-0.") == std::string::npos)
        result.erase(result.begin());
    if (sign && result.front() != '-')
        result.insert(result.begin(), '+');
    return result;
}

// RFC 4180: a field with a comma, a quote or a line end in quotes, each quote in it doubled.
void appendCsvField(std::string& line, const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        line += field;
        return;
    }
    line += '"';
    for (const char c : field)
        line.append(c == '"' ? 2 : 1, c);
    line += '"';
}

// Whole seconds, and hundredths below 10 s, where whole ones would say "over 0 s" of a short watch;
// without trailing zeros.
std::string spanText(double seconds)
{
    if (seconds >= 10)
        return fixed(seconds, 0);
    std::string text = fixed(seconds, 2);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.ends_with('.'))
        text.pop_back();
    return text;
}

} // namespace

std::string moduleSecondsText(std::uint64_t ticks)
{
    // five decimals: one for each of the hundred thousand ticks of a second
    static_assert(QX580_COUNTS_PER_SECOND == 100'000);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%05llu",
                  static_cast<unsigned long long>(ticks % QX580_COUNTS_PER_SECOND));
    return std::to_string(ticks / QX580_COUNTS_PER_SECOND) + "." + fraction;
}

std::string utcText(std::chrono::system_clock::time_point utc)
{
    using namespace std::chrono;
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

std::optional<std::chrono::system_clock::time_point> parseUtcText(std::string_view text)
{
    using namespace std::chrono;
    // "2026-12-16T00:00:00.000Z": the number at each offset, its digits, and the character after it
    constexpr struct {
        std::size_t at, digits;
        char after;
    } parts[] = {{0, 4, '-'}, {5, 2, '-'}, {8, 2, 'T'}, {11, 2, ':'}, {14, 2, ':'}, {17, 2, '.'}, {20, 3, 'Z'}};
    int values[std::size(parts)] = {};
    if (text.size() != 24)
        return std::nullopt;
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        const char* begin = text.data() + parts[i].at;
        const auto [end, error] = std::from_chars(begin, begin + parts[i].digits, values[i]);
        if (*begin == '-' || error != std::errc() || end != begin + parts[i].digits ||
            text[parts[i].at + parts[i].digits] != parts[i].after)
            return std::nullopt;
    }
    const year_month_day date{year{values[0]}, month{static_cast<unsigned>(values[1])},
                              day{static_cast<unsigned>(values[2])}};
    // beyond the clock's years the sum below would overflow
    if (!date.ok() || values[0] < FirstUtcYear || values[0] > LastUtcYear || values[3] > 23 || values[4] > 59 ||
        values[5] > 59)
        return std::nullopt;
    return sys_days{date} + hours{values[3]} + minutes{values[4]} + seconds{values[5]} + milliseconds{values[6]};
}

std::string stepText(double seconds) { return fixed(seconds, 3, true) + " s"; }

std::string counted(std::int64_t count, const std::string& noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string csvHeader()
{
    std::string line;
    for (const std::string_view name : RecordColumnNames)
        line.append(line.empty() ? "" : ",").append(name);
    return line + "\n";
}

std::string csvRow(const RecordRow& row)
{
    // in the order of RecordColumnNames; appended piece by piece, since g++ 12 warns falsely
    // (-Wrestrict) about "," + a temporary string
    std::string line = utcText(row.utc);
    for (const std::string& field : {row.answered ? std::to_string(row.count) : "",
                                     row.ticks ? std::to_string(*row.ticks) : "",
                                     row.ticks ? moduleSecondsText(*row.ticks) : "", fixed(row.pcSeconds, 6),
                                     row.offsetMs ? fixed(*row.offsetMs, 3) : "", row.note}) {
        line += ',';
        appendCsvField(line, field);
    }
    line += '\n';
    return line;
}

std::string readingLine(const RecordRow& row, bool withOffset)
{
    std::string line = utcText(row.utc);
    if (row.answered)
        line += "  count " + std::to_string(row.count);
    if (row.ticks)
        line += "  module " + moduleSecondsText(*row.ticks) + " s";
    if (withOffset && row.offsetMs)
        line += "  offset " + fixed(*row.offsetMs, 3, true) + " ms";
    if (!row.note.empty())
        line += "  (" + row.note + ")";
    return line + "\n";
}

std::string rateLine(const ClockRate& rate)
{
    if (!rate.valid)
        return "module clock: too few readings for a rate: " + std::to_string(rate.readings) +
               " with a count, 3 in a row needed";
    // to the standard error's first digit, one to three decimals: a long record's "0.04" does not read as 0.0
    const double error = rate.uncertaintyPpm;
    const int places = error > 0 ? std::clamp(static_cast<int>(-std::floor(std::log10(error))), 1, 3) : 3;
    return "module clock " + fixed(rate.ppm, places, true) + " ppm \u00B1 " + fixed(error, places) + " ppm over " +
           spanText(rate.spanSeconds) + " s, " + counted(rate.readings, "reading");
}
