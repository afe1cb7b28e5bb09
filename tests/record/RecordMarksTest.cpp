// RecordMarks: Stops, Starts and Resets placed where the counts say they happened, in records that watch wrote.
#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "record/RecordFile.h"
#include "record/RecordText.h"
#include "record/WatchRecord.h"

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// A reading of the module at `count` ticks, `at` seconds into the watch on both clocks.
struct Reading {
    double at;
    std::uint32_t count;
};

struct MarkCase {
    const char* name;
    std::vector<Reading> readings;
    std::vector<RecordMark> marks;
};

void PrintTo(const MarkCase& row, std::ostream* out) { *out << row.name; }

class Marks : public ::testing::TestWithParam<MarkCase> {
protected:
    // The readings through watch's own record writer into a file, and that file read back.
    RecordFile recordOf(const std::vector<Reading>& readings)
    {
        const system_clock::time_point start = sys_days{year{2026} / 12 / 16};
        WatchRecord watch;
        {
            std::ofstream out(dir.file("run.csv"), std::ios::binary);
            out << csvHeader();
            for (const Reading& r : readings) {
                const auto at = duration_cast<nanoseconds>(duration<double>(r.at));
                out << csvRow(watch.add({start + duration_cast<system_clock::duration>(at), at, 0ns, r.count, true}));
            }
        }
        const auto record = readRecordFile(dir.file("run.csv"));
        EXPECT_TRUE(record) << record.error();
        return record ? *record : RecordFile{};
    }
    TempDir dir;
};

TEST_P(Marks, WhereTheCountsSayTheyHappened)
{
    const RecordFile record = recordOf(GetParam().readings);
    ASSERT_EQ(record.marks.size(), GetParam().marks.size());
    for (std::size_t i = 0; i < record.marks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record.marks[i].kind, GetParam().marks[i].kind);
        EXPECT_NEAR(record.marks[i].pcSeconds, GetParam().marks[i].pcSeconds, 1e-6);
    }
}

// Readings a second apart; 100 000 ticks a second.
INSTANTIATE_TEST_SUITE_P(
    RecordMarks, Marks,
    ::testing::Values(
        MarkCase{"StopStartReset",
                 {{0, 0}, {1, 100'000}, {2, 130'000}, {3, 130'000}, {4, 150'000}, {5, 250'000}, {6, 40'000},
                  {7, 140'000}},
                 {{1.3, MarkKind::Stop}, {3.8, MarkKind::Start}, {5.6, MarkKind::Reset}}},
        // the reading at 2 s already held the stopped count: the Stop lies before it
        MarkCase{"StopRightAfterAReading",
                 {{0, 0}, {1, 100'000}, {2, 180'000}, {3, 180'000}, {4, 180'000}},
                 {{1.8, MarkKind::Stop}}},
        // Stop, then Reset and Start as a user presses them, seconds apart: no second Stop at the Reset
        MarkCase{"StopResetStart",
                 {{0, 0}, {1, 100'000}, {2, 150'000}, {3, 150'000}, {4, 0}, {5, 0}, {6, 0}, {7, 20'000}, {8, 120'000}},
                 {{1.5, MarkKind::Stop}, {4, MarkKind::Reset}, {6.8, MarkKind::Start}}},
        // reset while stopped, and started again before the next reading, which notes the Reset only
        MarkCase{"ResetAndStartBetweenTwoReadings",
                 {{0, 0}, {1, 100'000}, {2, 100'000}, {3, 30'000}, {4, 130'000}},
                 {{1, MarkKind::Stop}, {2.7, MarkKind::Reset}, {2.7, MarkKind::Start}}},
        // a module that stood when the watch began: its Stop is not in the record
        MarkCase{"StoppedFromTheFirstReading",
                 {{0, 500}, {1, 500}, {2, 500}, {3, 50'500}},
                 {{2.5, MarkKind::Start}}},
        MarkCase{"RunningThroughout", {{0, 0}, {1, 100'000}, {2, 200'000}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A Reset after readings that no module answered lies between the last count and the row that notes it.
TEST(RecordMarks, AResetAfterAGapStaysWithinIt)
{
    RecordMarks marks;
    marks.add({0.0, 0.0, true, false, ""});
    marks.add({1.0, 1.0, true, false, ""});
    marks.add({2.0, std::nullopt, false, false, "no module answers"});
    marks.add({3.0, 2.5, true, false, "module reset"}); // counted 2.5 s, but only 2 s have passed since the last count
    ASSERT_EQ(marks.marks().size(), 1u);
    EXPECT_EQ(marks.marks()[0].pcSeconds, 1.0);
    EXPECT_STREQ(markName(marks.marks()[0].kind), "Reset");
}

} // namespace
