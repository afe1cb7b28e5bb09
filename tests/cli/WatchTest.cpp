// Watch on the simulated module with a stepped clock: the record's columns, the count's wrap, steps of the
// PC clock and of the module, a stop request, the crystal's rate, rows that cannot be written, and torn
// readings that the window shows and the record does not.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <fcntl.h>
#include <filesystem>
#include <map>

#include "CtlFixture.h"
#include "FileSizeLimit.h"
#include "JumpingWallClock.h"
#include "record/RecordFile.h"
#include "record/RecordText.h"
#include "measure/ModuleProtocol.h"
#include "port/PrinterPortBus.h"
#include "sim/CrystalClock.h"

using namespace std::chrono_literals;

namespace {

constexpr std::uint64_t Wrap = std::uint64_t(1) << 32;

std::vector<std::vector<std::string>> csvRows(const std::string& csv)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
            fields.push_back(line.substr(start, comma - start));
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

double ppmIn(const std::string& text)
{
    std::smatch match;
    if (!std::regex_search(text, match, std::regex("module clock ([-+][0-9.]+) ppm")))
        return std::nan("");
    return std::stod(match[1]);
}

// The rate line of the summary, as the record's own fit must give it too.
std::string rateIn(const std::string& text)
{
    const auto at = text.find("module clock");
    return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

class Watch : public CtlFixture {
protected:
    // The plot reads the record back and fits its rows: the same figure as the summary's, to the digit.
    void expectTheRecordsOwnRate(const std::string& csv, const std::string& summary)
    {
        writeFile(directory.file("back.csv"), csv);
        const auto record = readRecordFile(directory.file("back.csv"));
        ASSERT_TRUE(record) << record.error();
        EXPECT_EQ(record->malformedRows, 0) << record->firstMalformed;
        EXPECT_EQ(rateLine(record->rate), rateIn(summary));
    }

    // A command from another program on the same module, meanwhile.
    void send(ModuleCommand command)
    {
        const std::string portName = "LPT1";
        PrinterPortBus bus(driver, portName);
        sendModuleCommand(command, bus, 132);
    }

    // A bench on the crystal that runs 50 ppm fast, its module at 132 on LPT1, behind the open driver.
    Qx580Module crystalModule()
    {
        SimDriver::replaceBench(std::make_unique<SimBench>(crystal));
        driver.CloseDriver();
        driver.OpenDriver();
        return bench().addModule(lpt1(), 132);
    }
};

TEST_F(Watch, CsvHeaderAndRowsAcrossTheCountsWrap)
{
    bench().addModule(lpt1(), 132);
    clock.advance(10us * (Wrap - 150'000)); // 1.5 s before the count wraps
    EXPECT_EQ(run({"watch", "--duration", "3s", "--csv", "-"}), 0) << err.str();

    const auto rows = csvRows(out.str());
    ASSERT_EQ(rows.size(), 32u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"utc", "count", "ticks", "module_s", "pc_s", "offset_ms", "note"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2026-12-16T11:55:48.172Z", "4294817296", "4294817296",
                                                 "42948.17296", "0.000000", "0.000", ""}));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::uint64_t ticks = Wrap - 150'000 + (i - 1) * 10'000;
        EXPECT_EQ(rows[i][1], std::to_string(ticks % Wrap)) << i;
        EXPECT_EQ(rows[i][2], std::to_string(ticks)) << "unwrapped in row " << i;
        EXPECT_EQ(rows[i][5], "0.000") << i;
    }
    EXPECT_EQ(rows[17][1], "10000") << "wrapped";
    EXPECT_EQ(rows[17][3], "42949.77296");
    EXPECT_EQ(rows[31][4], "3.000000");
    EXPECT_NE(err.str().find("module clock +0.000 ppm \u00B1 0.000 ppm over 3 s, 31 readings"), std::string::npos) << err.str();
}

// The wall clock steps against the monotonic one: forward an hour, back 1.5 s, and forward 0.6 s, the
// size that ntpd steps a clock by.
TEST_F(Watch, StepsOfThePcClockOfAnySizeAreNotedAndLeftOutOfTheFit)
{
    crystalModule();
    JumpingWallClock pc(clock);
    pcClock = &pc;
    onWait = [&pc](std::chrono::nanoseconds when) {
        if (when == 30s)
            pc.jump = 1h;
        if (when == 40s)
            pc.jump = 1h - 1500ms;
        if (when == 50s)
            pc.jump = 1h - 900ms;
        return false;
    };
    EXPECT_EQ(run({"watch", "--duration", "60s", "--csv", "-"}), 0) << err.str();

    const auto rows = csvRows(out.str());
    ASSERT_EQ(rows.size(), 602u);
    const std::map<std::size_t, std::string> steps{
        {301, "PC clock jump of +3600.000 s"}, {401, "PC clock jump of -1.500 s"}, {501, "PC clock jump of +0.600 s"}};
    for (std::size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i][6], steps.contains(i) ? steps.at(i) : "");
        if (steps.contains(i)) {
            EXPECT_EQ(rows[i][5], "0.000") << "the offsets start again from the step";
        }
    }
    EXPECT_EQ(rows[301][4].substr(0, 5), "3630.");
    EXPECT_NE(err.str().find("PC clock jump of +3600.000 s at 2026-12-16T01:00:30.000Z: a new segment begins, the "
                             "step is left out of the fit\n"),
              std::string::npos) << err.str();
    EXPECT_NE(err.str().find("3 PC clock jumps, 0 module steps"), std::string::npos) << err.str();
    EXPECT_NEAR(ppmIn(err.str()), 50.0, 0.5) << "the jumps do not bend the slope: " << err.str();
    EXPECT_NE(err.str().find("over 60 s, 601 readings"), std::string::npos) << err.str();
    expectTheRecordsOwnRate(out.str(), err.str());
}

// Another program resets the module, stops it for 5 s and starts it again, and resets it once more: each
// is the module's step, not the PC's, and none of them bends the rate.
TEST_F(Watch, StepsOfTheModuleAreNotedAndTheTicksStartAgainFromThem)
{
    crystalModule();
    onWait = [this](std::chrono::nanoseconds when) {
        if (when == 20s)
            send(ModuleCommand::Reset);
        if (when == 30s)
            send(ModuleCommand::Stop);
        if (when == 35s)
            send(ModuleCommand::Start);
        if (when == 50s)
            send(ModuleCommand::Reset); // as a power cycle leaves it: at 0, running
        return false;
    };
    EXPECT_EQ(run({"watch", "--duration", "60s", "--csv", "-"}), 0) << err.str();

    const auto rows = csvRows(out.str());
    ASSERT_EQ(rows.size(), 602u);
    EXPECT_EQ(rows[201][6], "module reset");
    EXPECT_EQ(rows[201][2], rows[201][1]) << "the ticks start again from the count";
    EXPECT_EQ(rows[201][5], "0.000");
    EXPECT_EQ(rows[301][6], "") << "stopped just as it was read";
    for (std::size_t i = 302; i <= 351; ++i) { // started again just as row 351 was read
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i][6], "module stopped");
        EXPECT_EQ(rows[i][5], "") << "no offset while stopped";
    }
    EXPECT_EQ(rows[352][6], "module started");
    EXPECT_EQ(rows[352][5], "0.000");
    EXPECT_EQ(rows[501][6], "module reset") << "the second";
    EXPECT_LT(std::stoull(rows[501][2]), 100'000u) << "not carried 2^32 on";
    EXPECT_NE(err.str().find("0 PC clock jumps, 4 module steps"), std::string::npos) << err.str();
    EXPECT_NEAR(ppmIn(err.str()), 50.0, 0.5) << err.str();
    expectTheRecordsOwnRate(out.str(), err.str());
}

// Readings far apart, and a suspend or a stopped process of 13 hours, longer than the count's wrap
// period: the monotonic time carries the wraps.
TEST_F(Watch, LongGapsBetweenReadingsCarryTheWrapsByTheTimeThatPassed)
{
    crystalModule();
    onWait = [this](std::chrono::nanoseconds when) {
        if (when == 10h)
            clock.advance(13h); // the wait ends 13 hours late
        return false;
    };
    EXPECT_EQ(run({"watch", "--duration", "2d", "--interval", "5h", "--csv", "-"}), 0) << err.str();
    const auto rows = csvRows(out.str());
    ASSERT_GE(rows.size(), 8u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i][6], "");
        const double expected = std::stod(rows[i][4]) * (1 + 50e-6);
        EXPECT_NEAR(std::stod(rows[i][3]), expected, 1e-3) << "module seconds as the time says";
    }
    EXPECT_NEAR(ppmIn(err.str()), 50.0, 0.5) << err.str();
}

TEST_F(Watch, CrystalAtFiftyPpmReadsFiftyPpmInAMinute)
{
    crystalModule();
    bench().lpt1().setRecording(false);
    SimDriver::spendOnEachAccess(1us, [this](auto busTime) { clock.advance(busTime); });
    EXPECT_EQ(run({"watch", "--duration", "60s", "--csv", directory.file("log.csv")}), 0) << err.str();
    const double ppm = ppmIn(out.str());
    EXPECT_NEAR(ppm, 50.0, 2.0) << out.str();

    expectTheRecordsOwnRate(readFile(directory.file("log.csv")), out.str());
}

TEST_F(Watch, AReadingHeldUpBetweenClockAndBusIsTakenAgain)
{
    bench().addModule(lpt1(), 132);
    int accesses = 0;
    SimDriver::spendOnEachAccess(1us, [&](auto busTime) {
        clock.advance(++accesses == 3 ? 5ms : busTime); // the process loses the processor once, mid-read
    });
    EXPECT_EQ(run({"watch", "--duration", "100ms", "--csv", "-"}), 0);
    const auto rows = csvRows(out.str());
    ASSERT_EQ(rows.size(), 3u);
    // taken again from 5.056 ms on: its 56 accesses take 56 us, so its middle is at 5.084 ms
    EXPECT_EQ(rows[1][0], "2026-12-16T00:00:00.005Z");
    EXPECT_EQ(rows[1][1], "506") << "the lowest byte is read in the fifth access of the second try";
    EXPECT_NE(err.str().find(" 1 taken again after the PC paused the program"), std::string::npos) << err.str();
}

TEST_F(Watch, ReportsTheRateWhileItRuns)
{
    bench().addModule(lpt1(), 132);
    EXPECT_EQ(run({"watch", "--duration", "2s", "--interval", "50ms", "--report", "500ms", "--csv", directory.file("log.csv")}), 0);
    const std::string reports = out.str();
    for (const char* report : {" 11 readings\n", " 21 readings\n", " 31 readings\n", "over 2 s, 41 readings\n"}) {
        EXPECT_NE(reports.find(report), std::string::npos) << report << " in " << reports;
        EXPECT_EQ(reports.find(report), reports.rfind(report)) << "once: " << report << " in " << reports;
    }
    // the last report, at the end, is the summary's rate
    EXPECT_EQ(std::count(reports.begin(), reports.end(), '\n'), 4 + 1) << "four reports and the counts: " << reports;
}

TEST_F(Watch, AStopRequestEndsWithEveryRowAndTheSummary)
{
    bench().addModule(lpt1(), 132);
    onWait = [](std::chrono::nanoseconds when) { return when == 700ms; };
    EXPECT_EQ(run({"watch", "--csv", directory.file("log.csv")}), 0);
    EXPECT_EQ(csvRows(readFile(directory.file("log.csv"))).size(), 1u + 7u);
    EXPECT_NE(out.str().find("7 readings"), std::string::npos) << out.str();
}

TEST_F(Watch, TerminalLinesWithoutCsv)
{
    bench().addModule(lpt1(), 132);
    EXPECT_EQ(run({"watch", "--duration", "100ms"}), 0);
    EXPECT_EQ(out.str().rfind("2026-12-16T00:00:00.000Z  count 0  module 0.00000 s  offset +0.000 ms\n"
                              "2026-12-16T00:00:00.100Z  count 10000  module 0.10000 s  offset +0.000 ms\n"
                              "module clock: too few readings for a rate: 2 with a count, 3 in a row needed\n"
                              "2 readings, 0 torn and read again, 0 left torn, 0 taken again after the PC paused the "
                              "program, 0 without an answer, 0 PC clock jumps, 0 module steps\n",
                              0),
              0u)
        << out.str();
}

// With 1 us per port access, a byte read takes 7 us, so a carry falls between two byte reads about once
// in 370 polls. The window's poll shows such a reading; the record re-reads it. The crystal's 50 ppm
// moves the count's phase against the PC's 10 ms steps, as any real pair of clocks does.
TEST_F(Watch, TornReadingsShowInTheWindowsPollAndNotInTheRecord)
{
    const Qx580Module module = crystalModule();
    lpt1().setRecording(false);
    SimDriver::spendOnEachAccess(1us, [this](auto busTime) { clock.advance(busTime); });
    const std::string portName = "LPT1";
    PrinterPortBus bus(driver, portName);
    int torn = 0;
    for (int poll = 0; poll < 3000; ++poll) {
        const std::uint32_t before = module.count();
        const std::uint32_t count = readCount(bus, 132);
        torn += count < before || count > module.count();
        clock.advance(10ms);
    }
    EXPECT_GE(torn, 3) << "the window takes the bytes as they come";

    EXPECT_EQ(run({"watch", "--duration", "30s", "--interval", "10ms", "--csv", directory.file("log.csv")}), 0);
    std::smatch rereads;
    const std::string summary = out.str();
    ASSERT_TRUE(std::regex_search(summary, rereads, std::regex("([0-9]+) torn and read again")));
    EXPECT_GE(std::stoi(rereads[1]), 3) << out.str();
    const auto rows = csvRows(readFile(directory.file("log.csv")));
    ASSERT_EQ(rows.size(), 3002u);
    for (std::size_t i = 2; i < rows.size(); ++i) {
        const double moduleStep = (std::stod(rows[i][2]) - std::stod(rows[i - 1][2])) / 1e5;
        const double pcStep = (std::stod(rows[i][4]) - std::stod(rows[i - 1][4])) * (1 + 50e-6);
        // a tear stands 2.56 ms or more off; reading two counts takes 0.056 ms, a re-read 0.028 ms more
        EXPECT_NEAR(moduleStep, pcStep, 0.2e-3) << "row " << i;
    }
}

} // namespace

// The disk fills in the middle of a row; space comes back a reading later. The watch ends at the failed
// row with its cause, and the file ends at its last whole row, once each.
TEST_F(Watch, AFullDiskEndsTheWatchAtOnceAndLeavesOnlyWholeRows)
{
    bench().addModule(lpt1(), 132);
    const std::string log = directory.file("log.csv");
    std::unique_ptr<FileSizeLimit> disk;
    onWait = [&](std::chrono::nanoseconds when) {
        if (when == 1s)
            disk = std::make_unique<FileSizeLimit>(std::filesystem::file_size(log) + 30);
        if (when == 1100ms)
            disk->set(RLIM_INFINITY);
        return false;
    };
    EXPECT_EQ(run({"watch", "--duration", "5s", "--csv", log}), 1);
    disk.reset();
    EXPECT_EQ(err.str().substr(0, err.str().find('\n')),
              "qx580ctl: cannot write " + log + ": File too large; the watch ends, the record holding 10 readings")
        << err.str();
    const std::string csv = readFile(log);
    const auto rows = csvRows(csv);
    ASSERT_EQ(rows.size(), 11u) << csv;
    EXPECT_EQ(csv.back(), '\n');
    for (const auto& row : rows)
        EXPECT_EQ(row.size(), 7u);
    EXPECT_EQ(rows[10][4], "0.900000");
    EXPECT_NE(out.str().find("over 0.9 s, 10 readings"), std::string::npos)
        << "the summary still, of the rows written: " << out.str();
}

TEST_F(Watch, RowsOnAStandardOutputThatFailsEndTheWatch)
{
    bench().addModule(lpt1(), 132);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    RowStream stream(full, true);
    outStream = &stream;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"watch", "--duration", "10s"}, {"watch", "--duration", "10s", "--csv", "-"}}) {
        SCOPED_TRACE(arguments.size());
        EXPECT_EQ(run(arguments), 1);
        EXPECT_EQ(err.str().substr(0, err.str().find('\n')),
                  "qx580ctl: cannot write standard output: No space left on device; the watch ends" +
                      std::string(arguments.size() > 3 ? ", the record holding 0 readings" : ", after 0 readings"));
    }
}

namespace {

std::size_t filesIn(const TempDir& dir)
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()));
}

} // namespace

// A FILE that holds something is never emptied or replaced unasked: refused, replaced with --force
// only once a module answered, or continued with --append where it is a record of watch.
TEST_F(Watch, AFileThatHoldsSomethingIsRefusedReplacedOnceAModuleAnswersOrContinued)
{
    bench().addModule(lpt1(), 132);
    const std::string log = directory.file("run.csv");
    ASSERT_EQ(run({"watch", "--duration", "1s", "--csv", log}), 0) << err.str();
    const std::string yesterday = readFile(log);
    const std::size_t files = filesIn(directory);
    const std::string refusal =
        "qx580ctl: " + log + " holds " + std::to_string(yesterday.size()) +
        " bytes already: --force replaces it, --append continues the record in it\n";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string says;
    } refused[] = {
        {"the same command again", {"watch", "--duration", "1s", "--csv", log}, 2, refusal},
        {"no module there", {"watch", "--address", "200", "--csv", log}, 2, refusal},
        {"replaced, but no module answers",
         {"watch", "--address", "200", "--csv", log, "--force"},
         1,
         "qx580ctl: no module answers at address 200 on simulated LPT1 (the default; choose another with --port)\n"
         "qx580ctl: " + log + " is left as it was: no answered reading replaced it\n"},
        {"both", {"watch", "--csv", log, "--force", "--append"}, 2, "qx580ctl: --force excludes --append; see qx580ctl watch --help\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.arguments), c.status);
        EXPECT_EQ(err.str(), c.says);
        EXPECT_EQ(readFile(log), yesterday);
        EXPECT_EQ(filesIn(directory), files) << "nothing left beside it";
    }

    EXPECT_EQ(run({"watch", "--duration", "500ms", "--csv", log, "--force"}), 0) << err.str();
    EXPECT_EQ(csvRows(readFile(log)).size(), 7u) << "the header and five readings, in its place";

    writeFile(directory.file("other.csv"), "a,b\n1,2\n");
    EXPECT_EQ(run({"watch", "--csv", directory.file("other.csv"), "--append"}), 2);
    EXPECT_EQ(err.str(), "qx580ctl: " + directory.file("other.csv") + " is not a record of watch: its first line is "
                         "not utc,count,ticks,module_s,pc_s,offset_ms,note; --append continues only such a record\n");
    EXPECT_EQ(readFile(directory.file("other.csv")), "a,b\n1,2\n");
}

// The rows of --append go on in the record: no second header, the first of them a new segment, PC
// time counted on from the record's first row; a cut last line stays a line of its own.
TEST_F(Watch, AppendedRowsGoOnInTheRecord)
{
    crystalModule();
    const std::string log = directory.file("run.csv");
    ASSERT_EQ(run({"watch", "--duration", "1s", "--csv", log}), 0) << err.str();
    std::string csv = readFile(log);
    clock.advance(1h);
    writeFile(log, csv + "2026-12-16T00:00:0"); // a row that a crash cut
    ASSERT_EQ(run({"watch", "--duration", "1s", "--csv", log, "--append"}), 0) << err.str();
    const auto rows = csvRows(readFile(log));
    ASSERT_EQ(rows.size(), 1u + 11 + 1 + 11);
    EXPECT_EQ(rows[12], std::vector<std::string>{"2026-12-16T00:00:0"});
    EXPECT_EQ(rows[13][6], "record continued");
    EXPECT_EQ(rows[13][4].substr(0, 5), "3601.") << "an hour and a second after the record's first row";
    const auto record = readRecordFile(log);
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(record->malformedRows, 1) << "the cut line";
    EXPECT_EQ(record->points.size(), 22u);
    EXPECT_TRUE(record->points[11].segmentStart);
    EXPECT_NEAR(record->rate.ppm, 50.0, 2.0);
}

// A record has one writer: a watch onto a record that another watch writes is refused at once, with
// --append and --force as well, and so is a second --append onto an empty file; the first watch's rows
// stay whole, and nothing is left beside them.
TEST_F(Watch, ASecondWatchOntoARecordThatAWatchWritesIsRefused)
{
    bench().addModule(lpt1(), 132);
    const std::string log = directory.file("run.csv");
    const struct {
        const char* name;
        std::vector<std::string> first, second;
    } cases[] = {
        {"a plain watch", {}, {}},
        {"--append", {}, {"--append"}},
        {"--force", {}, {"--force"}},
        {"two --append onto an empty file", {"--append"}, {"--append"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(log);
        if (!c.first.empty())
            writeFile(log, "");
        const std::size_t files = filesIn(directory);
        int secondStatus = -1;
        std::string secondSays;
        onWait = [&](std::chrono::nanoseconds when) {
            // the second starts meanwhile, once (its own waits come here too, where it is not refused)
            if (when == 500ms && secondStatus == -1) {
                secondStatus = -2;
                std::vector<std::string> second{"watch", "--duration", "1s", "--csv", log};
                second.insert(second.end(), c.second.begin(), c.second.end());
                secondStatus = run(second);
                secondSays = std::exchange(err, std::ostringstream()).str();
            }
            return false;
        };
        std::vector<std::string> first{"watch", "--duration", "1s", "--csv", log};
        first.insert(first.end(), c.first.begin(), c.first.end());
        EXPECT_EQ(run(first), 0) << err.str();
        EXPECT_EQ(secondStatus, 2);
        EXPECT_EQ(secondSays, "qx580ctl: " + log +
                                  " is locked by another program that writes it, as a watch does: a record has one "
                                  "writer at a time\n");
        const std::string csv = readFile(log);
        const auto rows = csvRows(csv);
        EXPECT_EQ(rows.size(), 12u) << csv;
        for (const auto& row : rows)
            EXPECT_EQ(row.size(), 7u) << csv;
        EXPECT_EQ(csv.find("record continued"), std::string::npos);
        EXPECT_EQ(filesIn(directory), files + (c.first.empty() ? 1 : 0)) << "the record alone, nothing beside it";
    }
}

// A record replaced or removed under a running watch ends it within a second, also in a long interval
// between two readings, with exit status 1; its rows so far stay whole in the file it had, and the file
// now in its place is left as it is, also by a --force that has not replaced the record yet.
TEST_F(Watch, ARecordReplacedOrRemovedUnderItEndsTheWatch)
{
    bench().addModule(lpt1(), 132);
    const std::string log = directory.file("run.csv"), had = directory.file("had.csv");
    const std::string other = "a,b\n1,2\n", yesterday = csvHeader() + "2026-12-15T00:00:00.000Z,,,,0.000000,,no module answers\n";
    const struct {
        const char* name;
        std::vector<std::string> options;
        bool replaced;
        std::size_t readings;
        std::string says;
    } cases[] = {
        {"replaced", {}, true, 20, " was replaced by another file; the watch ends after 20 readings\n"},
        {"removed", {}, false, 20, " was removed; the watch ends after 20 readings\n"},
        {"removed in a long interval", {"--interval", "1min"}, false, 1, " was removed; the watch ends after 1 reading\n"},
        {"replaced before --force replaced it",
         {"--force", "--address", "200", "--keep-going"},
         true,
         20,
         " was replaced by another file; the watch ends after 20 readings\nqx580ctl: " + log +
             " is left as it was: no answered reading replaced it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(log);
        std::filesystem::remove(had);
        const bool force = c.options.size() > 2;
        if (force)
            writeFile(log, yesterday);
        const std::size_t files = filesIn(directory);
        onWait = [&](std::chrono::nanoseconds when) {
            if (when == 1500ms || (when == 2s && c.readings == 1)) {
                std::filesystem::create_hard_link(log, had); // the file the watch had, for the test to read
                std::filesystem::remove(log);
                if (c.replaced)
                    writeFile(log, other);
            }
            return false;
        };
        std::vector<std::string> arguments{"watch", "--duration", "3min", "--csv", log};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(run(arguments), 1);
        EXPECT_EQ(err.str(), "qx580ctl: " + log + c.says);
        EXPECT_EQ(std::filesystem::exists(log), c.replaced);
        if (c.replaced) {
            EXPECT_EQ(readFile(log), other);
        }
        const std::string csv = readFile(had);
        if (force) {
            EXPECT_EQ(csv, yesterday);
            EXPECT_EQ(filesIn(directory), files + 1) << "the file in its place and the one it had, nothing beside";
            continue;
        }
        const auto rows = csvRows(csv);
        EXPECT_EQ(rows.size(), 1 + c.readings) << csv;
        EXPECT_EQ(csv.back(), '\n');
        for (const auto& row : rows)
            EXPECT_EQ(row.size(), 7u) << csv;
    }
}

// pc_s of rows appended to a record counts on from its first row's time; a first row of a year that the
// clock cannot hold is named by its line, and pc_s counts from the first reading appended, not from a
// time beyond the clock's.
TEST_F(Watch, AppendedOntoARecordOfAYearBeyondTheClockPcTimeCountsFromTheFirstReading)
{
    bench().addModule(lpt1(), 132);
    const std::string log = directory.file("run.csv");
    for (const std::string utc : {"1600-01-01T00:00:00.000Z", "9999-12-31T23:59:59.999Z"}) {
        SCOPED_TRACE(utc);
        writeFile(log, csvHeader() + utc + ",1,1,0.00001,0.000000,0.000,\n");
        EXPECT_EQ(run({"watch", "--duration", "1s", "--csv", log, "--append"}), 0) << err.str();
        EXPECT_EQ(err.str(), "qx580ctl: " + log + " line 2: utc is not a UTC time of the years 1678 to 2261: " + utc +
                                 "; pc_s counts from this watch's first reading\n");
        const auto rows = csvRows(readFile(log));
        ASSERT_EQ(rows.size(), 13u);
        EXPECT_EQ(rows[2][4], "0.000000");
        EXPECT_EQ(rows[2][6], "record continued");
        EXPECT_EQ(rows[12][4], "1.000000");
        const auto record = readRecordFile(log);
        ASSERT_TRUE(record) << record.error();
        EXPECT_EQ(record->malformedRows, 1);
        EXPECT_EQ(record->firstMalformed, "line 2: utc is not a UTC time of the years 1678 to 2261: " + utc);
        EXPECT_EQ(record->points.size(), 11u);
    }
}
