// watch on the simulated module with a stepped clock: the record's columns, the count's wrap, a PC clock
// jump, a stop request, the crystal's rate, and torn readings that the window shows and the record does not.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "CtlFixture.h"
#include "cli/RecordFile.h"
#include "measure/CounterPoll.h"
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

// The PC's clock: the stepped clock, put forward by `jump` from the moment the test says.
class JumpingWallClock final : public WallClock {
public:
    explicit JumpingWallClock(const SteppedClock& base) : base_(base) {}
    std::chrono::system_clock::time_point now() const override { return base_.now() + jump; }
    std::chrono::system_clock::duration jump{0};

private:
    const SteppedClock& base_;
};

double ppmIn(const std::string& text)
{
    std::smatch match;
    if (!std::regex_search(text, match, std::regex("module clock ([-+][0-9.]+) ppm")))
        return std::nan("");
    return std::stod(match[1]);
}

class Watch : public CtlFixture {
protected:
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
    EXPECT_NE(err.str().find("module clock +0.0 ppm \u00B1 0.0 over 3 s, 31 readings"), std::string::npos) << err.str();
}

TEST_F(Watch, AJumpOfThePcClockIsReportedAndLeftOutOfTheFit)
{
    crystalModule();
    JumpingWallClock pc(clock);
    pcClock = &pc;
    onWait = [&pc](std::chrono::nanoseconds when) {
        if (when == 30s)
            pc.jump = 1h;
        if (when == 40s)
            pc.jump = 1h - 1500ms; // and back by 1.5 s
        return false;
    };
    EXPECT_EQ(run({"watch", "--duration", "60s", "--csv", "-"}), 0) << err.str();

    const auto rows = csvRows(out.str());
    ASSERT_EQ(rows.size(), 602u);
    EXPECT_EQ(rows[301][6], "PC clock jump of +3600.000 s");
    EXPECT_EQ(rows[301][4].substr(0, 5), "3630.");
    EXPECT_EQ(rows[401][6], "PC clock jump of -1.500 s");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (i != 301 && i != 401) {
            EXPECT_EQ(rows[i][6], "") << i;
        }
    }
    EXPECT_NE(err.str().find("PC clock jump of +3600.000 s at 2026-12-16T01:00:30.000Z: the readings across it are left out of the fit"),
              std::string::npos) << err.str();
    EXPECT_NE(err.str().find("2 PC clock jumps"), std::string::npos);
    EXPECT_NEAR(ppmIn(err.str()), 50.0, 0.5) << "the jumps do not bend the slope: " << err.str();
    EXPECT_NE(err.str().find("over 60 s, 601 readings"), std::string::npos) << err.str();
}

TEST_F(Watch, CrystalAtFiftyPpmReadsFiftyPpmInAMinute)
{
    crystalModule();
    bench().lpt1().setRecording(false);
    SimDriver::spendOnEachAccess(1us, [this](auto busTime) { clock.advance(busTime); });
    EXPECT_EQ(run({"watch", "--duration", "60s", "--csv", directory.file("log.csv")}), 0) << err.str();
    const double ppm = ppmIn(out.str());
    EXPECT_NEAR(ppm, 50.0, 2.0) << out.str();

    std::string error;
    const auto record = readRecordFile(directory.file("log.csv"), error);
    ASSERT_TRUE(record) << error;
    EXPECT_NEAR(record->rate.ppm, ppm, 0.05) << "the plot's fit from the file gives the same figure";
    EXPECT_EQ(record->rate.readings, 601);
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
    EXPECT_NE(err.str().find(" 1 retaken after a delay"), std::string::npos) << err.str();
}

TEST_F(Watch, ReportsTheRateWhileItRuns)
{
    bench().addModule(lpt1(), 132);
    EXPECT_EQ(run({"watch", "--duration", "2s", "--interval", "50ms", "--report", "500ms", "--csv", directory.file("log.csv")}), 0);
    const std::string reports = out.str();
    for (const char* report : {" 11 readings\n", " 21 readings\n", " 31 readings\n", "over 2 s, 41 readings\n"})
        EXPECT_NE(reports.find(report), std::string::npos) << report << " in " << reports;
    EXPECT_EQ(std::count(reports.begin(), reports.end(), '\n'), 4 + 2) << "four reports and the summary: " << reports;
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
                              "module clock: too few readings for a rate (2)\n",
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
    ASSERT_TRUE(std::regex_search(summary, rereads, std::regex("([0-9]+) re-reads")));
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
