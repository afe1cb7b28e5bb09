// RecordFile: the CSV columns by name, numbers read without the locale, each row checked.
#include "record/RecordFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>

#include "record/RecordFormat.h"
#include "record/RecordText.h"
#include "measure/SegmentFit.h"

namespace {

// One line's fields, RFC 4180: a quoted field may hold commas and doubled quotes. An unquoted field is
// a view into the line, a quoted one into `unquoted`, which holds the text of the quoted fields;
// nullopt for a quote that does not close, or text after a closing quote.
struct Fields {
    std::vector<std::string_view> at;
    bool quoted = false;
};

std::optional<Fields> fields(std::string_view line, std::string& unquoted)
{
    Fields result;
    unquoted.clear();
    unquoted.reserve(line.size()); // never more than the line: the views into it stay valid
    for (std::size_t at = 0;; ++at) {
        if (at < line.size() && line[at] == '"') {
            result.quoted = true;
            const std::size_t begin = unquoted.size();
            for (++at; !(at < line.size() && line[at] == '"' && line.substr(at, 2) != "\"\""); ++at) {
                if (at >= line.size())
                    return std::nullopt;
                at += line[at] == '"'; // the first of a doubled quote
                unquoted += line[at];
            }
            if (++at < line.size() && line[at] != ',')
                return std::nullopt;
            result.at.push_back(std::string_view(unquoted).substr(begin));
        } else {
            const std::size_t comma = std::min(line.find(',', at), line.size());
            result.at.push_back(line.substr(at, comma - at));
            at = comma;
        }
        if (at >= line.size())
            return result;
    }
}

// Lines of at most RecordLineLimit bytes, from a buffer of that size, so that a stream without line
// ends (/dev/zero) costs no more.
class LineReader {
public:
    enum class Got { Line, End, TooLong };

    // room for a CR, and one byte more, which tells a line that is too long
    explicit LineReader(std::istream& in) : in_(in), buffer_(RecordLineLimit + 3) {}

    // The next line without its LF or CRLF, valid until the next call.
    Got next(std::string_view& line)
    {
        ++number_;
        in_.getline(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        const std::streamsize got = in_.gcount();
        if (in_.bad() || (got == 0 && in_.fail()))
            return Got::End; // the stream's end, or a read error, which the caller tells
        // a line end was taken out, unless the line was cut at the buffer's end or the stream's
        line = std::string_view(buffer_.data(), static_cast<std::size_t>(in_.fail() || in_.eof() ? got : got - 1));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line.size() > RecordLineLimit ? Got::TooLong : Got::Line;
    }
    std::int64_t number() const { return number_; }

private:
    std::istream& in_;
    std::vector<char> buffer_;
    std::int64_t number_ = 0;
};

// Far beyond any record, far below where the fit's squares overflow; the faults of rowOf name it.
constexpr double LargestSeconds = 1e12;

std::optional<double> number(std::string_view text, double largest)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        std::fabs(value) > largest)
        return std::nullopt;
    return value;
}

bool isWholeNumber(std::string_view text, std::uint64_t largest)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && value <= largest;
}

// "utc is not a UTC time of the years 1678 to 2261: 9999-12-31T00:00:00.000Z"
std::string fieldFault(RecordColumn column, const std::string& what, std::string_view field)
{
    return std::string(columnName(column)) + " is not " + what + ": " + std::string(field);
}

const std::string UtcKind =
    "a UTC time of the years " + std::to_string(FirstUtcYear) + " to " + std::to_string(LastUtcYear);

struct Columns {
    std::size_t at[RecordColumnNames.size()];
    std::size_t count;
    std::string_view of(const std::vector<std::string_view>& row, RecordColumn column) const
    {
        return row[at[static_cast<std::size_t>(column)]];
    }
};

std::optional<Columns> columnsOf(std::string_view header)
{
    std::string unquoted;
    const auto names = fields(header, unquoted);
    if (!names)
        return std::nullopt;
    Columns columns{{}, names->at.size()};
    for (std::size_t i = 0; i < RecordColumnNames.size(); ++i) {
        const auto at = std::find(names->at.begin(), names->at.end(), RecordColumnNames[i]);
        columns.at[i] = static_cast<std::size_t>(at - names->at.begin());
        if (columns.at[i] == names->at.size())
            return std::nullopt;
    }
    return columns;
}

// A reading of a row with an offset, or what is wrong with the row; an empty fault and no reading for a
// row that has no place in the fit.
struct Row {
    std::string_view utc;
    std::string_view note;
    std::optional<double> pcSeconds;
    std::optional<RecordPoint> point;
    // Where the row has a count on the module's clock, with or without an offset.
    std::optional<double> moduleSeconds;
    bool startsSegment = false;
    // A stopped module's row at the count of the last point shows that that point stood already.
    bool stopped = false;
    std::string fault;
};

Row faulty(std::string fault)
{
    Row row;
    row.fault = std::move(fault);
    return row;
}

// Records written before notes were free of commas hold "torn reading, left out" unquoted: a note that
// is the last column and takes the rest of an unquoted line is read as it was meant.
void joinUnquotedNote(Fields& row, const Columns& columns, std::string_view line)
{
    const std::size_t note = columns.at[static_cast<std::size_t>(RecordColumn::Note)];
    if (row.quoted || row.at.size() <= columns.count || note != columns.count - 1)
        return;
    const char* begin = row.at[note].data();
    row.at[note] = std::string_view(begin, static_cast<std::size_t>(line.data() + line.size() - begin));
    row.at.resize(columns.count);
}

Row rowOf(std::string_view line, const Columns& columns, std::string& unquoted)
{
    auto parsed = fields(line, unquoted);
    if (!parsed)
        return faulty("a quote that does not close where its field ends");
    joinUnquotedNote(*parsed, columns, line);
    const std::vector<std::string_view>& row = parsed->at;
    if (row.size() != columns.count)
        return faulty(std::to_string(row.size()) + " fields, not " + std::to_string(columns.count));
    const auto field = [&](RecordColumn column) { return columns.of(row, column); };
    const auto bad = [&](RecordColumn column, const std::string& what) {
        return faulty(fieldFault(column, what, field(column)));
    };
    if (!parseUtcText(field(RecordColumn::Utc)))
        return bad(RecordColumn::Utc, UtcKind);
    // empty where no module answered
    const std::string_view count = field(RecordColumn::Count);
    if (!count.empty() && !isWholeNumber(count, 0xFFFF'FFFFu))
        return bad(RecordColumn::Count, "a count");
    const std::string_view note = field(RecordColumn::Note);
    Row result;
    result.utc = field(RecordColumn::Utc);
    result.startsSegment = RecordNote::startsSegment(note);
    result.stopped = note.find(RecordNote::ModuleStopped) != std::string_view::npos;
    result.note = note;
    result.moduleSeconds = number(field(RecordColumn::ModuleSeconds), LargestSeconds);
    const auto pc = result.pcSeconds = number(field(RecordColumn::PcSeconds), LargestSeconds);
    if (field(RecordColumn::OffsetMs).empty())
        return note.empty() ? bad(RecordColumn::Note, "why the row has no offset") : result;
    const auto offset = number(field(RecordColumn::OffsetMs), LargestSeconds * 1e3);
    if (count.empty())
        return bad(RecordColumn::Count, "a count");
    if (!pc)
        return bad(RecordColumn::PcSeconds, "a time in seconds, finite and within 1e12");
    if (!result.moduleSeconds)
        return bad(RecordColumn::ModuleSeconds, "a time in seconds, finite and within 1e12");
    if (!offset)
        return bad(RecordColumn::OffsetMs, "an offset in ms, finite and within 1e15");
    result.point = RecordPoint{*pc, *offset, false};
    return result;
}

} // namespace

Result<RecordFile> readRecordFile(const std::string& path)
{
    const auto cannotRead = [&] { return Failure{"cannot read " + path + ": " + std::strerror(errno)}; };
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return cannotRead();
    LineReader lines(in);
    const auto tooLong = [&] {
        return Failure{path + ": line " + std::to_string(lines.number()) + " is longer than " +
                       std::to_string(RecordLineLimit) + " bytes, which no watch record's is; the read ends there"};
    };
    std::string_view line;
    const LineReader::Got header = lines.next(line);
    if (header == LineReader::Got::TooLong)
        return tooLong();
    if (header != LineReader::Got::Line)
        return in.bad() ? cannotRead() : Failure{path + " is empty, not a watch record"};
    const auto columns = columnsOf(line);
    if (!columns) {
        Failure unnamed{path + " is not a watch record: its first line does not name the columns"};
        for (const std::string_view name : RecordColumnNames)
            unnamed.error.append(name == RecordColumnNames.front() ? " " : ",").append(name);
        return unnamed;
    }

    RecordFile record;
    RecordMarks marks;
    SegmentFit fit;
    std::string unquoted;
    for (LineReader::Got got; (got = lines.next(line)) != LineReader::Got::End;) {
        if (got == LineReader::Got::TooLong)
            return tooLong();
        const Row row = rowOf(line, *columns, unquoted);
        if (!row.fault.empty()) {
            if (record.malformedRows++ == 0)
                record.firstMalformed = "line " + std::to_string(lines.number()) + ": " + row.fault;
        } else if (record.startUtc.empty()) {
            record.startUtc = std::string(row.utc);
        }
        bool stood = false;
        if (row.stopped && row.moduleSeconds) {
            stood = fit.stood(*row.moduleSeconds);
            if (stood)
                record.points.pop_back();
        } else if (!row.fault.empty() || (row.moduleSeconds && !row.point)) {
            fit.keepLast();
        }
        if (row.fault.empty())
            marks.add({row.pcSeconds, row.moduleSeconds, row.point.has_value(), stood, row.note});
        if (!row.fault.empty() || row.startsSegment)
            fit.breakSegment();
        if (row.point)
            record.points.push_back(
                {row.point->pcSeconds, row.point->offsetMs, fit.add(row.point->pcSeconds, *row.moduleSeconds)});
    }
    if (in.bad())
        return cannotRead();
    record.rate = fit.rate();
    record.marks = marks.marks();
    return record;
}

RecordStart readRecordStart(const std::string& path)
{
    RecordStart start;
    std::ifstream in(path, std::ios::binary);
    LineReader lines(in);
    std::string_view line;
    if (lines.next(line) != LineReader::Got::Line)
        return start;
    std::string header = csvHeader();
    header.pop_back(); // its line end
    start.header = line == header;
    if (lines.next(line) == LineReader::Got::Line) {
        start.rows = true;
        const std::string_view utc = line.substr(0, line.find(',')); // the header is watch's: utc comes first
        start.firstUtc = parseUtcText(utc);
        if (!start.firstUtc)
            start.firstRowFault = "line 2: " + fieldFault(RecordColumn::Utc, UtcKind, utc);
    }
    in.clear();
    char last = 0;
    start.endsWithLineEnd = in.seekg(-1, std::ios::end) && in.get(last) && last == '\n';
    return start;
}
