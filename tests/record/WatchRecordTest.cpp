// WatchRecord: readings held against the monotonic clock: the steps it notes, and the ones it must not.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "record/RecordFile.h"
#include "record/RecordText.h"
#include "record/WatchRecord.h"

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

const system_clock::time_point Start = sys_days{year{2026} / 12 / 16};

// A reading `at` after the start on the monotonic clock, with the wall clock `wallOff` ahead of it.
TimedReading reading(nanoseconds at, std::uint32_t count, nanoseconds wallOff = 0ns, nanoseconds uncertainty = 0ns)
{
    return {Start + duration_cast<system_clock::duration>(at + wallOff), at, uncertainty, count, true};
}

std::uint32_t ticksAt(nanoseconds at) { return static_cast<std::uint32_t>(at.count() / 10'000); }

struct StepCase {
    const char* name;
    // The third reading, a second after the second; the first two are a second apart on both clocks.
    nanoseconds wallOff;
    std::int64_t countOff; // ticks
    nanoseconds uncertainty;
    const char* note;
};

// gtest names a failed row by this, not by its bytes.
void PrintTo(const StepCase& row, std::ostream* out) { *out << row.name; }


class Steps : public ::testing::TestWithParam<StepCase> {};

TEST_P(Steps, NotedAboveTheReadingsUncertaintyOnly)
{
    const StepCase& c = GetParam();
    WatchRecord record;
    record.add(reading(0s, 0));
    record.add(reading(1s, ticksAt(1s)));
    const RecordRow row = record.add(
        reading(2s, static_cast<std::uint32_t>(ticksAt(2s) + c.countOff), c.wallOff, c.uncertainty));
    EXPECT_EQ(row.note, c.note);
    EXPECT_EQ(row.step, *c.note != '\0');
    if (row.step && row.note != "module stopped") {
        EXPECT_EQ(row.offsetMs, 0.0) << "a step's offsets start again from 0";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Steps, ::testing::Values(
    StepCase{"none", 0ns, 0, 0ns, ""},
    StepCase{"pc_1_9ms", 1900us, 0, 0ns, ""},
    StepCase{"pc_3ms", 3ms, 0, 0ns, "PC clock jump of +0.003 s"},
    StepCase{"pc_minus_600ms", -600ms, 0, 0ns, "PC clock jump of -0.600 s"},
    StepCase{"pc_3ms_in_a_slow_reading", 3ms, 0, 1500us, ""},
    StepCase{"module_crystal_5000_ppm", 0ns, 500, 0ns, ""},
    StepCase{"module_ahead_30ms", 0ns, 3000, 0ns, "module step of +0.030 s"},
    StepCase{"module_reset", 0ns, -200'000, 0ns, "module reset"},
    StepCase{"module_reset_half_a_second_before", 0ns, -150'000, 0ns, "module reset"},
    StepCase{"module_stopped_half_a_second_before", 0ns, -50'000, 0ns, "module stopped"},
    StepCase{"both_at_once", 1h, -200'000, 0ns, "PC clock jump of +3600.000 s; module reset"}),
    [](const auto& info) { return std::string(info.param.name); });

// Stopped just as the reading at 1 s was taken, or between it and the next: either way the Stop is one
// step, noted as a stop, and the rows of the stopped module have no offset. The record's reader leaves
// out of its fit what watch leaves out.
TEST(WatchRecord, AStopIsOneStepAndTheStoppedModuleHasNoOffset)
{
    for (const auto stoodAt : {nanoseconds(1s), nanoseconds(1500ms)}) {
        SCOPED_TRACE(stoodAt.count());
        WatchRecord record;
        std::string csv = csvHeader();
        csv += csvRow(record.add(reading(0s, 0)));
        csv += csvRow(record.add(reading(1s, ticksAt(1s))));
        for (const auto at : {2s, 3s, 4s}) {
            const RecordRow row = record.add(reading(at, ticksAt(stoodAt)));
            EXPECT_EQ(row.note, "module stopped");
            EXPECT_EQ(row.step, at == 2s) << "one step, then the same state";
            EXPECT_EQ(row.ticks, ticksAt(stoodAt));
            EXPECT_FALSE(row.offsetMs);
            csv += csvRow(row);
        }
        const RecordRow started = record.add(reading(5s, ticksAt(stoodAt + 500ms)));
        EXPECT_EQ(started.note, "module started");
        EXPECT_EQ(started.ticks, ticksAt(stoodAt + 500ms)) << "the count goes on from where it stood";
        EXPECT_EQ(started.offsetMs, 0.0);
        const RecordRow next = record.add(reading(6s, ticksAt(stoodAt + 1500ms)));
        EXPECT_EQ(next.note, "");
        EXPECT_EQ(next.offsetMs, 0.0);
        csv += csvRow(started) + csvRow(next);
        EXPECT_EQ(record.moduleSteps(), 2) << "stopped, started";
        EXPECT_EQ(record.rate().readings, stoodAt == 1s ? 3 : 4)
            << "the stopped readings stay out of the fit, and the one at 1 s where it held the stopped count";

        const TempDir dir;
        writeFile(dir.file("log.csv"), csv);
        const auto file = readRecordFile(dir.file("log.csv"));
        ASSERT_TRUE(file) << file.error();
        EXPECT_EQ(file->rate.readings, record.rate().readings);
    }
}

// The module stops 1.5 ms before a reading, too little to show as a step there; the next reading finds
// it stopped, so that reading held the stopped count and leaves the fit, in watch and in the plot's reader.
TEST(WatchRecord, TheReadingBeforeAStopLeavesTheFit)
{
    const auto fast = [](nanoseconds at) { return static_cast<std::uint32_t>(at.count() * (1 + 50e-6) / 10'000); };
    const std::uint32_t stood = fast(2998500us);
    WatchRecord record;
    std::string csv = csvHeader();
    for (auto at = 0ms; at <= 6s; at += 100ms) {
        std::uint32_t count = stood;
        if (at < 2998500us)
            count = fast(at);
        else if (at > 4050ms)
            count = stood + fast(at - 4050ms);
        const RecordRow row = record.add(reading(at, count));
        if (at == 3s) {
            EXPECT_EQ(row.note, "") << "no step yet";
            EXPECT_NEAR(row.offsetMs.value_or(0), -1.5 + 0.15, 0.02) << "1.5 ms stood, 3 s at 50 ppm";
        }
        csv += csvRow(row);
    }
    EXPECT_EQ(record.moduleSteps(), 2) << "stopped, started";
    EXPECT_EQ(record.rate().readings, 30 + 20);
    EXPECT_NEAR(record.rate().ppm, 50.0, 1.0) << "the 10 us ticks' own error; the stood reading pulls 70 ppm";

    const TempDir dir;
    writeFile(dir.file("log.csv"), csv);
    const auto file = readRecordFile(dir.file("log.csv"));
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(rateLine(file->rate), rateLine(record.rate()));
    EXPECT_EQ(file->points.size(), 50u) << "the plot leaves it out too";
}

TEST(WatchRecord, TicksCarryEveryWrapOfALongGapAndStartAgainAfterAStep)
{
    WatchRecord record;
    const std::uint64_t wrap = std::uint64_t(1) << 32;
    record.add(reading(0s, 0xFFFF'0000u));
    const auto gap = 30h; // two and a half wraps
    const std::uint64_t expected = 0xFFFF'0000u + static_cast<std::uint64_t>(gap / 10us);
    const RecordRow far = record.add(reading(gap, static_cast<std::uint32_t>(expected % wrap)));
    EXPECT_EQ(far.ticks, expected);
    EXPECT_EQ(far.note, "");
    const RecordRow reset = record.add(reading(gap + 1s, 5));
    EXPECT_EQ(reset.ticks, 5u) << "not carried 2^32 on";
}

TEST(WatchRecord, PcSecondsAreWholeMicrosecondsOfTheWallClock)
{
    WatchRecord record;
    record.add(reading(0s, 0));
    const RecordRow row = record.add(reading(1s + 1234567ns, ticksAt(1s)));
    EXPECT_EQ(row.pcSeconds, 1.001235);
    const TimedReading unanswered{Start + 2s, 2s, 0ns, 0xFFFF'FFFFu, true};
    const RecordRow none = record.add(unanswered);
    EXPECT_FALSE(none.answered);
    EXPECT_EQ(none.note, "no module answers");
    EXPECT_EQ(record.unanswered(), 1);
}

// A record of 1700 continued in 2026: 326 years, more than the nanoseconds of the clock hold as a
// difference, in exact whole microseconds all the same.
TEST(WatchRecord, ContinuesARecordOfCenturiesAgo)
{
    const system_clock::time_point origin = sys_days{year{1700} / 1 / 1};
    WatchRecord record(RecordContinuation{origin});
    const RecordRow row = record.add(reading(1500ns, 0));
    const auto days = (sys_days{year{2026} / 12 / 16} - sys_days{year{1700} / 1 / 1}).count();
    EXPECT_EQ(row.pcSeconds, static_cast<double>(days * 86'400'000'000 + 2) / 1e6);
    EXPECT_EQ(row.note, "record continued");
}

} // namespace
