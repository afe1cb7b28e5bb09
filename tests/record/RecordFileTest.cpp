// RecordFile: a record read back as the plot takes it: line ends, segments, and rows that are no rows.
#include <gtest/gtest.h>

#include <cmath>

#include "TempDir.h"
#include "record/RecordFile.h"

namespace {

// Seven columns; a file whose first line does not name them is refused as no record.
const std::string Header = "utc,count,ticks,module_s,pc_s,offset_ms,note\n";

// std::to_string gives six decimals, so row(2) has pc_s "2.000000"; passing "" as the offset makes
// a row without one, which needs a note to be well-formed.
std::string row(double pc, const std::string& offset = "0.000", const std::string& note = "")
{
    return "2026-12-16T00:00:00.000Z,1,1,0.00001," + std::to_string(pc) + "," + offset + "," + note + "\n";
}

class RecordFileTest : public ::testing::Test {
protected:
    Result<RecordFile> read(const std::string& content)
    {
        // Each call rewrites the same log.csv, so the cases of a loop reuse one path.
        writeFile(dir.file("log.csv"), content);
        return readRecordFile(dir.file("log.csv"));
    }
    TempDir dir;
};

TEST_F(RecordFileTest, CrLfAndLfReadAlike)
{
    // Four rows, but the one without an offset becomes no point, so three points are expected
    // below.
    std::string lf = Header + row(0) + row(1) + row(2, "", "no module answers") + row(3);
    std::string crlf;
    for (const char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& content : {lf, crlf}) {
        SCOPED_TRACE(content == lf ? "LF" : "CRLF");
        const auto record = read(content);
        EXPECT_TRUE(record) << record.error();
        if (!record)
            continue;
        EXPECT_EQ(record->points.size(), 3u);
        EXPECT_EQ(record->malformedRows, 0) << record->firstMalformed;
        // startUtc comes from the first data row's utc.
        EXPECT_EQ(record->startUtc, "2026-12-16T00:00:00.000Z");
    }
}

TEST_F(RecordFileTest, StepsStartSegmentsAlsoOnRowsWithoutAnOffset)
{
    // Seven rows and six points: row 2 has no offset, so its PC clock jump carries over to row 3
    // as a segment start; row 4's start and row 6's step start their own.
    const auto record = read(Header + row(0) + row(1) + row(2, "", "no module answers; PC clock jump of +1.000 s") +
                             row(3) + row(4, "0.000", "module started") + row(5) + row(6, "0.000", "module step of +1.000 s"));
    ASSERT_TRUE(record) << record.error();
    std::vector<bool> starts;
    for (const RecordPoint& point : record->points)
        starts.push_back(point.segmentStart);
    EXPECT_EQ(starts, (std::vector<bool>{true, false, true, true, false, true}));
}

TEST_F(RecordFileTest, MalformedRowsAreLeftOutCountedAndNamedByTheirLine)
{
    const struct {
        const char* name;
        std::string row;
        std::string fault;
    } cases[] = {
        {"too few fields", "2026-12-16T00:00:00.000Z,1,1\n", "3 fields, not 7"},
        {"garbage", "x,x,x,x,x,x,x\n", "utc is not a UTC time of the years 1678 to 2261: x"},
        {"dated 1600", "1600-01-01T00:00:00.000Z,1,1,0.00001,3.0,0.000,\n",
         "utc is not a UTC time of the years 1678 to 2261: 1600-01-01T00:00:00.000Z"},
        {"dated 9999", "9999-12-31T23:59:59.999Z,1,1,0.00001,3.0,0.000,\n",
         "utc is not a UTC time of the years 1678 to 2261: 9999-12-31T23:59:59.999Z"},
        {"count", "2026-12-16T00:00:00.000Z,xx,,,1.0,,n\n", "count is not a count: xx"},
        {"no offset and no note", "2026-12-16T00:00:00.000Z,1,,,1.0,,\n", "note is not why the row has no offset: "},
        {"nan", row(5, "nan"), "offset_ms is not an offset in ms, finite and within 1e15: nan"},
        {"inf", "2026-12-16T00:00:00.000Z,1,1,inf,1.0,0.0,\n",
         "module_s is not a time in seconds, finite and within 1e12: inf"},
        {"huge", "2026-12-16T00:00:00.000Z,1,1,1,1e308,0.0,\n",
         "pc_s is not a time in seconds, finite and within 1e12: 1e308"},
        {"a cut last row", "2026-12-16T00:00:0", "1 fields, not 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case row without a final line end must be the file's last line, so no rows follow it
        // and only rows 0 to 2 give points; otherwise rows 4 and 5 add two more.
        const bool last = c.row.back() != '\n';
        const auto record = read(Header + row(0) + row(1) + row(2) + c.row + (last ? "" : row(4) + row(5)));
        EXPECT_TRUE(record) << record.error();
        if (!record)
            continue;
        EXPECT_EQ(record->points.size(), last ? 3u : 5u);
        EXPECT_EQ(record->malformedRows, 1);
        EXPECT_EQ(record->firstMalformed, "line 5: " + c.fault);
        // The row after a malformed one starts a segment, since the row left out could have been a
        // step.
        EXPECT_TRUE(last || (record->points.size() > 3 && record->points[3].segmentStart))
            << "the row might have been a step";
        // A malformed row must not carry NaN or infinity into the rate.
        EXPECT_TRUE(std::isfinite(record->rate.ppm));
    }
}

// Rows as watch writes them now, with quoted fields, and as it wrote them before: "torn reading, left
// out" unquoted, 4294967295 where no module answered, a Reset as a step of its size, and a Stop as a
// step and then as stopped.
TEST_F(RecordFileTest, ReadsTheNewFormAndRecordsWrittenBefore)
{
    const std::string t = "2026-12-16T00:00:00.000Z,";
    const struct {
        const char* name;
        std::string rows;
        std::size_t points;
        std::vector<bool> starts;
    } cases[] = {
        {"new", t + "100,100,0.00100,0.000000,0.000,\n" + t + "200,,,0.100000,,torn reading\n" + t +
                    ",,,0.200000,,no module answers\n" + t + "5,5,0.00005,0.300000,0.000,module reset\n" + t +
                    "10005,10005,0.10005,0.400000,0.000,\"a, \"\"quoted\"\" note\"\n" + t +
                    "15000,15000,0.15000,0.500000,,module stopped\n" + t + "15000,15000,0.15000,0.600000,,module stopped\n" +
                    t + "25000,25000,0.25000,0.700000,0.000,module started\n",
         4, {true, true, false, true}},
        {"old", t + "100,100,0.00100,0.000000,0.000,\n" + t + "200,,,0.100000,,torn reading, left out\n" + t +
                    "4294967295,,,0.200000,,no module answers\n" + t + "5,5,0.00005,0.300000,0.000,module step of -0.001 s\n" +
                    t + "9000,9000,0.09000,0.400000,0.000,module step of -0.010 s\n" + t +
                    "9000,9000,0.09000,0.500000,,module stopped\n" + t + "19000,19000,0.19000,0.600000,0.000,module started\n",
         3, {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New form: the rows with an offset are the first one, the reset, the quoted note and the
        // start, so four points; the quoted comma stays inside the note, giving seven fields.
        const auto record = read(Header + c.rows);
        ASSERT_TRUE(record) << record.error();
        EXPECT_EQ(record->malformedRows, 0) << record->firstMalformed;
        // Old form: the step row at 9000 is followed by a stopped row at the same count, so it
        // reads as the Stop and is left out, leaving 3 of 4 rows with an offset.
        EXPECT_EQ(record->points.size(), c.points) << "a stopped module's first reading at its count is left out";
        std::vector<bool> starts;
        for (const RecordPoint& point : record->points)
            starts.push_back(point.segmentStart);
        EXPECT_EQ(starts, c.starts);
    }
}

TEST_F(RecordFileTest, RowsThatBreakTheCsvAreMalformed)
{
    const struct {
        std::string row;
        std::string fault;
    } cases[] = {
        {"2026-12-16T00:00:00.000Z,1,1,0.00001,1.0,0.0,\"not closed\n", "a quote that does not close where its field ends"},
        {"2026-12-16T00:00:00.000Z,1,1,0.00001,1.0,0.0,\"a\"b\n", "a quote that does not close where its field ends"},
        {"2026-12-16T00:00:00.000Z,,1,0.00001,1.0,0.0,\n", "count is not a count: "},
        {"2026-12-16T00:00:00.000Z,1,1,0.00001,1.0,0.0,\"a\",b\n", "8 fields, not 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const auto record = read(Header + row(0) + c.row + row(2));
        ASSERT_TRUE(record) << record.error();
        EXPECT_EQ(record->malformedRows, 1);
        EXPECT_EQ(record->firstMalformed, "line 3: " + c.fault);
    }
}

// A line beyond the bound ends the read at once, with its number: a stream without line ends costs no
// more than the bound.
TEST_F(RecordFileTest, ALineBeyondTheBoundEndsTheRead)
{
    // The line is exactly at the bound before its CR LF and passes, while the unterminated line
    // one byte longer fails, so the CR of a line end is not counted.
    const Result<RecordFile> atBound = read(Header + std::string(RecordLineLimit, 'x') + "\r\n");
    EXPECT_TRUE(atBound) << "at the bound: " << atBound.error();
    EXPECT_FALSE(read(Header + std::string(RecordLineLimit + 1, 'x')));
    const Result<RecordFile> third = read(Header + row(0) + std::string(70'000, 'x') + "\n" + row(1));
    EXPECT_FALSE(third);
    EXPECT_EQ(third.error(), dir.file("log.csv") + ": line 3 is longer than 65536 bytes, which no watch record's "
                                                   "is; the read ends there");
    // /dev/zero never ends a line, so passing shows the read stops at the bound instead of running
    // forever.
    const Result<RecordFile> zeros = readRecordFile("/dev/zero");
    EXPECT_FALSE(zeros);
    EXPECT_EQ(zeros.error(), "/dev/zero: line 1 is longer than 65536 bytes, which no watch record's is; the read "
                             "ends there");
}

TEST_F(RecordFileTest, FilesThatAreNoRecordsSaySo)
{
    const struct {
        const char* name;
        std::string content;
        std::string says;
    } cases[] = {
        {"empty", "", " is empty, not a watch record"},
        {"another table", "a,b\n1,2\n", " is not a watch record: its first line does not name the columns utc,count,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<RecordFile> record = read(c.content);
        EXPECT_FALSE(record);
        // rfind at position 0 checks only that the error begins with the path and this text; the
        // rest of the message may run on.
        EXPECT_EQ(record.error().rfind(dir.file("log.csv") + c.says, 0), 0u) << record.error();
    }
    const Result<RecordFile> missing = readRecordFile(dir.file("missing.csv"));
    EXPECT_FALSE(missing);
    // The reason is the system's text for the failed open, here ENOENT.
    EXPECT_EQ(missing.error(), "cannot read " + dir.file("missing.csv") + ": No such file or directory");
}

} // namespace
