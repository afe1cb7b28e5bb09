// RecordText: the CSV row and header in the record's column order, the terminal's line, and the rate line.
#include <gtest/gtest.h>

#include "CommaLocale.h"
#include "record/RecordText.h"

namespace {

using namespace std::chrono;

RecordRow row()
{
    RecordRow row;
    // The 600 µs are cut, not rounded: the row prints .045, not .046.
    row.utc = sys_days{year{2026} / 12 / 16} + 1h + 2min + 3s + 45ms + 600us;
    row.count = 123;
    // More than 32 bits hold, and at five decimals of 100,000 ticks a second it prints module_s as
    // 42950.00000.
    row.ticks = 4'295'000'000ull;
    row.pcSeconds = 12.5;
    row.offsetMs = -0.25;
    row.note = std::string(RecordNote::ModuleStarted);
    return row;
}

TEST(RecordText, CsvRowInTheOrderOfTheHeader)
{
    EXPECT_EQ(csvHeader(), "utc,count,ticks,module_s,pc_s,offset_ms,note\n");
    EXPECT_EQ(csvRow(row()), "2026-12-16T01:02:03.045Z,123,4295000000,42950.00000,12.500000,-0.250,module started\n");
    RecordRow unanswered = row();
    // The all-ones count together with answered false must print as an empty field, not as
    // 4294967295.
    unanswered.count = 0xFFFF'FFFFu;
    unanswered.answered = false;
    unanswered.ticks.reset();
    unanswered.offsetMs.reset();
    unanswered.note = std::string(RecordNote::NoAnswer);
    EXPECT_EQ(csvRow(unanswered), "2026-12-16T01:02:03.045Z,,,,12.500000,,no module answers\n")
        << "no count that looks real";
    // With no answer, the terminal line carries only the time and the note, even when the offset
    // is asked for.
    EXPECT_EQ(readingLine(unanswered, true), "2026-12-16T01:02:03.045Z  (no module answers)\n");
}

// RFC 4180, for whatever a note may come to hold: a comma, a quote or a line end quoted, quotes doubled.
TEST(RecordText, CsvFieldsQuotedWhereTheyMustBe)
{
    const struct {
        const char* note;
        const char* field;
    } cases[] = {{"plain; text", "plain; text"},
                 {"a, b", "\"a, b\""},
                 {"say \"x\"", "\"say \"\"x\"\"\""},
                 {"two\nlines", "\"two\nlines\""},
                 {"cr\r", "\"cr\r\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        RecordRow quoted = row();
        quoted.note = c.note;
        EXPECT_EQ(csvRow(quoted), "2026-12-16T01:02:03.045Z,123,4295000000,42950.00000,12.500000,-0.250," +
                                      std::string(c.field) + "\n");
    }
}

TEST(RecordText, TerminalLinesWithAndWithoutTheOffset)
{
    // The second argument decides whether the offset part appears; all else is the same.
    EXPECT_EQ(readingLine(row(), true),
              "2026-12-16T01:02:03.045Z  count 123  module 42950.00000 s  offset -0.250 ms  (module started)\n");
    EXPECT_EQ(readingLine(row(), false), "2026-12-16T01:02:03.045Z  count 123  module 42950.00000 s  (module started)\n");
}

// Whatever locale a program sets, as the plot's Qt does: no decimal comma in a record.
TEST(RecordText, NumbersIgnoreTheLocale)
{
    const CommaLocale locale;
    // The test is skipped, not failed, when the comma locale cannot be set up.
    if (!locale.set())
        GTEST_SKIP() << "localedef or the de_DE locale source is missing (Debian package locales)";
    EXPECT_EQ(csvRow(row()), "2026-12-16T01:02:03.045Z,123,4295000000,42950.00000,12.500000,-0.250,module started\n");
    EXPECT_EQ(stepText(-2.1), "-2.100 s");
    // Under the comma locale, 48.66 must still print as 48.7 with a point.
    EXPECT_EQ(rateLine(ClockRate{48.66, 0.94, 600.4, 6000, true}),
              "module clock +48.7 ppm \u00B1 0.9 ppm over 600 s, 6000 readings");
}

// The system clock's nanoseconds hold the years 1678 to 2261 whole; a time beyond them would overflow it.
TEST(RecordText, UtcTimesOfTheClocksYearsOnly)
{
    const struct {
        const char* text;
        std::optional<sys_days> day;
    } cases[] = {{"1678-01-01T00:00:00.000Z", sys_days{year{1678} / 1 / 1}},
                 {"2261-12-31T00:00:00.000Z", sys_days{year{2261} / 12 / 31}},
                 {"1677-12-31T23:59:59.999Z", std::nullopt},
                 {"2262-01-01T00:00:00.000Z", std::nullopt},
                 {"1600-01-01T00:00:00.000Z", std::nullopt},
                 {"9999-12-31T23:59:59.999Z", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseUtcText(c.text);
        EXPECT_EQ(parsed.has_value(), c.day.has_value());
        if (parsed && c.day) {
            // floor to days compares the date alone, whatever time of day the text held.
            EXPECT_EQ(floor<days>(*parsed), *c.day);
        }
    }
    const auto last = parseUtcText("2261-12-31T23:59:59.999Z");
    ASSERT_TRUE(last);
    // The last millisecond of 2261 survives the round trip without overflow.
    EXPECT_EQ(utcText(*last), "2261-12-31T23:59:59.999Z");
}

TEST(RecordText, RateLineAndCounts)
{
    ClockRate rate{48.66, 0.94, 600.4, 6000, true};
    // An error of 0.94 rounds to one digit, 0.9, and the rate follows it to one decimal, 48.7;
    // 600.4 s prints whole.
    EXPECT_EQ(rateLine(rate), "module clock +48.7 ppm \u00B1 0.9 ppm over 600 s, 6000 readings");
    rate.readings = 1;
    EXPECT_EQ(rateLine(rate), "module clock +48.7 ppm \u00B1 0.9 ppm over 600 s, 1 reading");
    // the rate as far as its error tells, the error to its first digit and never shown as nothing
    const struct {
        double ppm, error;
        const char* text;
    } precisions[] = {{48.73, 0.041, "+48.73 ppm \u00B1 0.04 ppm"},
                      {-3.2104, 0.0072, "-3.210 ppm \u00B1 0.007 ppm"},
                      {0.0, 0.0, "+0.000 ppm \u00B1 0.000 ppm"},
                      {48.7, 0.00004, "+48.700 ppm \u00B1 0.000 ppm"},
                      {120.0, 14.0, "+120.0 ppm \u00B1 14.0 ppm"}};
    for (const auto& c : precisions) {
        SCOPED_TRACE(c.text);
        EXPECT_NE(rateLine(ClockRate{c.ppm, c.error, 60, 600, true}).find(c.text), std::string::npos)
            << rateLine(ClockRate{c.ppm, c.error, 60, 600, true});
    }
    // A default rate has zero readings; three in a row with a count are the minimum shown.
    EXPECT_EQ(rateLine(ClockRate{}), "module clock: too few readings for a rate: 0 with a count, 3 in a row needed");
    // a short watch's span in hundredths, a long one's in whole seconds
    for (const auto& [span, says] : {std::pair{0.35, "over 0.35 s"}, {0.004, "over 0 s"}, {2.5, "over 2.5 s"},
                                     {3.0, "over 3 s"}, {9.996, "over 10 s"}, {10.4, "over 10 s"}}) {
        rate.spanSeconds = span;
        EXPECT_NE(rateLine(rate).find(says), std::string::npos) << rateLine(rate);
    }
    EXPECT_EQ(counted(1, "PC clock jump"), "1 PC clock jump");
    // Zero takes the plural, as any count but 1 does.
    EXPECT_EQ(counted(0, "module step"), "0 module steps");
    EXPECT_EQ(stepText(0.6), "+0.600 s");
    // Five ticks are 0.00005 s at five decimals.
    EXPECT_EQ(moduleSecondsText(5), "0.00005");
}

} // namespace
