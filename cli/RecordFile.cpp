// RecordFile: the CSV columns by name, numbers read without the locale, each row checked.
#include "cli/RecordFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>

#include "cli/RecordFormat.h"

namespace {

// A split at every comma with no quoting: "a,,b" gives "a", "", "b", an empty line gives one empty
// field, and a trailing comma an empty last field.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> result;
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        result.push_back(line.substr(start, comma - start));
        if (comma == std::string_view::npos)
            return result;
        start = comma + 1;
    }
}

// Far beyond any record, far below where the fit's squares overflow; the faults of rowOf name it.
constexpr double LargestSeconds = 1e12;

// from_chars ignores the locale; the whole text must be consumed ("1.5x" fails), and inf and nan,
// which it does parse, are refused by isfinite.
std::optional<double> number(std::string_view text, double largest)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        std::fabs(value) > largest)
        return std::nullopt;
    return value;
}

// No sign is accepted, and a value beyond uint64 fails with result_out_of_range rather than
// wrapping.
bool isWholeNumber(std::string_view text, std::uint64_t largest)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && value <= largest;
}

// "2026-12-16T00:00:00.000Z" as utcText writes it.
bool isUtcText(std::string_view text)
{
    // Only the shape is checked, a digit at each 'd' and the other characters exactly;
    // "2026-99-99T..." passes.
    constexpr std::string_view Form = "dddd-dd-ddTdd:dd:dd.dddZ";
    return text.size() == Form.size() && std::equal(Form.begin(), Form.end(), text.begin(), [](char form, char c) {
               return form == 'd' ? c >= '0' && c <= '9' : form == c;
           });
}

// at[i] is where RecordColumnNames[i] stands in the header, and count is the header's number of
// fields, which every row must match.
struct Columns {
    std::size_t at[RecordColumnNames.size()];
    std::size_t count;
    std::string_view of(const std::vector<std::string_view>& row, RecordColumn column) const
    {
        // Relies on rowOf having checked that the row has count fields before any column is taken.
        return row[at[static_cast<std::size_t>(column)]];
    }
};

std::optional<Columns> columnsOf(std::string_view header)
{
    const auto names = fields(header);
    Columns columns{{}, names.size()};
    for (std::size_t i = 0; i < RecordColumnNames.size(); ++i) {
        // An absent name leaves find at end, whose index equals the size; with duplicate names the
        // first one is used, and extra columns are allowed.
        columns.at[i] = static_cast<std::size_t>(std::find(names.begin(), names.end(), RecordColumnNames[i]) - names.begin());
        if (columns.at[i] == names.size())
            return std::nullopt;
    }
    return columns;
}

// A reading of a row with an offset, or what is wrong with the row; an empty fault and no reading for a
// row that has no place in the fit.
struct Row {
    std::optional<RecordPoint> point;
    double moduleSeconds = 0;
    bool startsSegment = false;
    // The first of a stopped module's rows shows that the last point before it stood already.
    bool stopped = false;
    std::string fault;
};

Row faulty(std::string fault)
{
    Row row;
    row.fault = std::move(fault);
    return row;
}

Row rowOf(std::string_view line, const Columns& columns)
{
    const auto row = fields(line);
    // A header of 6 fields and the row "a,b" give "2 fields, not 6".
    if (row.size() != columns.count)
        return faulty(std::to_string(row.size()) + " fields, not " + std::to_string(columns.count));
    const auto field = [&](RecordColumn column) { return columns.of(row, column); };
    const auto bad = [&](RecordColumn column, const char* what) {
        return faulty(std::string(columnName(column)) + " is not " + what + ": " + std::string(field(column)));
    };
    if (!isUtcText(field(RecordColumn::Utc)))
        return bad(RecordColumn::Utc, "a UTC time");
    if (!isWholeNumber(field(RecordColumn::Count), 0xFFFF'FFFFu))
        return bad(RecordColumn::Count, "a count");
    const std::string_view note = field(RecordColumn::Note);
    Row result;
    result.startsSegment = RecordNote::startsSegment(note);
    result.stopped = note.find(RecordNote::ModuleStopped) != std::string_view::npos;
    if (field(RecordColumn::OffsetMs).empty())
        return note.empty() ? bad(RecordColumn::Note, "why the row has no offset") : result;
    const auto pc = number(field(RecordColumn::PcSeconds), LargestSeconds);
    const auto module = number(field(RecordColumn::ModuleSeconds), LargestSeconds);
    // Offsets are in milliseconds, so their limit is LargestSeconds times 1000.
    const auto offset = number(field(RecordColumn::OffsetMs), LargestSeconds * 1e3);
    if (!pc)
        return bad(RecordColumn::PcSeconds, "a time in seconds, finite and within 1e12");
    if (!module)
        return bad(RecordColumn::ModuleSeconds, "a time in seconds, finite and within 1e12");
    if (!offset)
        return bad(RecordColumn::OffsetMs, "an offset in ms, finite and within 1e15");
    // segmentStart is left false here; readRecordFile sets it from the rows around the point.
    result.point = RecordPoint{*pc, *offset, false};
    result.moduleSeconds = *module;
    return result;
}

std::string_view withoutCarriageReturn(const std::string& line)
{
    return !line.empty() && line.back() == '\r' ? std::string_view(line).substr(0, line.size() - 1) : line;
}

} // namespace

std::optional<RecordFile> readRecordFile(const std::string& path, std::string& error)
{
    // Binary, so a Windows line end reaches withoutCarriageReturn and is stripped there by hand.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string line;
    if (!std::getline(in, line)) {
        // A failed first read is told apart from a file with no line at all.
        error = in.bad() ? "cannot read " + path + ": " + std::strerror(errno) : path + " is empty, not a watch record";
        return std::nullopt;
    }
    const auto columns = columnsOf(withoutCarriageReturn(line));
    if (!columns) {
        error = path + " is not a watch record: its first line does not name the columns";
        for (const std::string_view name : RecordColumnNames)
            error.append(name == RecordColumnNames.front() ? " " : ",").append(name);
        return std::nullopt;
    }

    RecordFile record;
    ClockRateFit fit;
    // True at the start, so the first point always begins a segment.
    bool segmentStart = true;
    // Whether the last point may yet be shown to be a stopped module's, by a stopped row after it (rows
    // without a point between): watch takes such a point back out of its fit, and so does this reader.
    bool lastPointRunning = false;
    for (std::int64_t lineNumber = 2; std::getline(in, line); ++lineNumber) {
        const Row row = rowOf(withoutCarriageReturn(line), *columns);
        if (!row.fault.empty()) {
            // Every malformed row is counted, but only the first one's message is kept.
            if (record.malformedRows++ == 0)
                record.firstMalformed = "line " + std::to_string(lineNumber) + ": " + row.fault;
        } else if (record.startUtc.empty()) {
            // The first well-formed row gives the start time, even one without a point; its line
            // is split again for that field.
            record.startUtc = std::string(columns->of(fields(withoutCarriageReturn(line)), RecordColumn::Utc));
        }
        // Point A, then a no-answer row, then a stopped row: A leaves both the fit and the points,
        // and A's segment start passes on to the next point.
        if (row.stopped && lastPointRunning) {
            fit.removeLast();
            segmentStart = segmentStart || record.points.back().segmentStart;
            record.points.pop_back();
        }
        // A fault or a segment-starting note breaks the fit, so no pair of points across it enters
        // one segment.
        if (!row.fault.empty() || row.startsSegment) {
            fit.breakSegment();
            segmentStart = true;
        }
        // After a stopped or faulty row no earlier point can be taken back any more.
        if (row.stopped || !row.fault.empty())
            lastPointRunning = false;
        // Rows without a point leave lastPointRunning as it is, so a later stopped row can still
        // remove the point before them.
        if (!row.point)
            continue;
        fit.add(row.point->pcSeconds, row.moduleSeconds);
        record.points.push_back({row.point->pcSeconds, row.point->offsetMs, segmentStart});
        segmentStart = false;
        lastPointRunning = true;
    }
    if (in.bad()) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // The rate is over the points that remain after every removal.
    record.rate = fit.rate();
    return record;
}
