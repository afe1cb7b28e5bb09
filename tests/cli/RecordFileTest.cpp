// RecordFile: a record read back as the plot takes it: line ends, segments, and rows that are no rows.
#include <gtest/gtest.h>

#include <cmath>

#include "TempDir.h"
#include "cli/RecordFile.h"

namespace {

// The record's first line must name these seven columns, or the file is refused as no record.
const std::string Header = "utc,count,ticks,module_s,pc_s,offset_ms,note\n";

std::string row(double pc, const std::string& offset = "0.000", const std::string& note = "")
{
    // std::to_string writes pc_s with six decimals; utc, count, ticks and module_s are the same in
    // every row.
    return "2026-12-16T00:00:00.000Z,1,1,0.00001," + std::to_string(pc) + "," + offset + "," + note + "\n";
}

class RecordFileTest : public ::testing::Test {
protected:
    // The file is written fresh on each call, and any failure text lands in the member error.
    std::optional<RecordFile> read(const std::string& content)
    {
        writeFile(dir.file("log.csv"), content);
        return readRecordFile(dir.file("log.csv"), error);
    }
    TempDir dir;
    std::string error;
};

TEST_F(RecordFileTest, CrLfAndLfReadAlike)
{
    // The row with an empty offset and a note is no point, so four rows give three points.
    std::string lf = Header + row(0) + row(1) + row(2, "", "no module answers") + row(3);
    std::string crlf;
    for (const char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& content : {lf, crlf}) {
        SCOPED_TRACE(content == lf ? "LF" : "CRLF");
        const auto record = read(content);
        EXPECT_TRUE(record) << error;
        if (!record)
            continue;
        EXPECT_EQ(record->points.size(), 3u);
        EXPECT_EQ(record->malformedRows, 0) << record->firstMalformed;
        EXPECT_EQ(record->startUtc, "2026-12-16T00:00:00.000Z");
    }
}

TEST_F(RecordFileTest, StepsStartSegmentsAlsoOnRowsWithoutAnOffset)
{
    const auto record = read(Header + row(0) + row(1) + row(2, "", "no module answers; PC clock jump of +1.000 s") +
                             row(3) + row(4, "0.000", "module started") + row(5) + row(6, "0.000", "module step of +1.000 s"));
    ASSERT_TRUE(record) << error;
    std::vector<bool> starts;
    for (const RecordPoint& point : record->points)
        starts.push_back(point.segmentStart);
    // A step noted on the offsetless third row carries to the next point, so that point starts a
    // segment. "module started" and "module step" each start one on their own row. The six points
    // are 0, 1, 3, 4, 5 and 6.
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
        {"garbage", "x,x,x,x,x,x,x\n", "utc is not a UTC time: x"},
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
        // A row without a final newline is the file's last line, so no rows follow it and three
        // points remain instead of five.
        const bool last = c.row.back() != '\n';
        const auto record = read(Header + row(0) + row(1) + row(2) + c.row + (last ? "" : row(4) + row(5)));
        EXPECT_TRUE(record) << error;
        if (!record)
            continue;
        EXPECT_EQ(record->points.size(), last ? 3u : 5u);
        EXPECT_EQ(record->malformedRows, 1);
        EXPECT_EQ(record->firstMalformed, "line 5: " + c.fault);
        // The point after a bad row starts a segment, since the unreadable row could have held a
        // step.
        EXPECT_TRUE(last || (record->points.size() > 3 && record->points[3].segmentStart))
            << "the row might have been a step";
        EXPECT_TRUE(std::isfinite(record->rate.ppm));
    }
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
        EXPECT_FALSE(read(c.content));
        // An rfind at position 0 that returns 0 is a prefix test: the message starts with the path
        // and then the case's words.
        EXPECT_EQ(error.rfind(dir.file("log.csv") + c.says, 0), 0u) << error;
    }
    EXPECT_FALSE(readRecordFile(dir.file("missing.csv"), error));
    // A file that cannot be opened reports the system's error text after the path.
    EXPECT_EQ(error, "cannot read " + dir.file("missing.csv") + ": No such file or directory");
}

} // namespace
