// read, start, stop, reset and find on the simulated module, and where the port and address come from.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "BusDecoder.h"
#include "CtlFixture.h"
#include "port/PrinterPort.h"

using namespace std::chrono_literals;

namespace {

// An empty subclass, so these tests run under their own suite name.
class CtlCommands : public CtlFixture {};

TEST_F(CtlCommands, ReadGivesUtcCountAndModuleSeconds)
{
    bench().addModule(lpt1(), 132);
    clock.advance(1234567890us); // 123 456 789 ticks
    EXPECT_EQ(run({"read", "--port", "LPT1", "--address", "132"}), 0);
    // The module's seconds are the ticks divided by 100000: 123456789 / 100000 = 1234.56789.
    EXPECT_EQ(out.str(), "2026-12-16T00:20:34.567Z  count 123456789  module 1234.56789 s\n");
}

TEST_F(CtlCommands, CommandsWriteTheWindowsRegisters)
{
    bench().addModule(lpt1(), 255);
    const struct {
        const char* command;
        std::uint8_t registerAddress;
    } cases[] = {{"start", 0}, {"stop", 255}, {"reset", 1}};
    for (const auto& c : cases) {
        // Clearing the record leaves decodeBus only this command's traffic.
        lpt1().clearRecord();
        EXPECT_EQ(run({c.command, "--address", "255"}), 0) << c.command;
        EXPECT_EQ(decodeBus(lpt1().record(), Lpt1Registers.data),
                  (std::vector<RegisterOp>{{RegisterOp::Kind::Write, c.registerAddress, 0}}))
            << c.command;
        // A command that succeeds prints nothing.
        EXPECT_TRUE(out.str().empty() && err.str().empty());
    }
}

TEST_F(CtlCommands, StopHoldsResetClearsStartRuns)
{
    bench().addModule(lpt1(), 132);
    clock.advance(1s);
    run({"stop"});
    clock.advance(1s);
    run({"read"});
    // At 10 µs a tick, the first second gives 100000, and the count stays there through the
    // stopped second.
    EXPECT_NE(out.str().find("count 100000 "), std::string::npos) << out.str();
    run({"reset"});
    run({"start"});
    clock.advance(20us);
    run({"read"});
    // After reset and start, 20 µs gives 2 ticks.
    EXPECT_NE(out.str().find("count 2 "), std::string::npos) << out.str();
}

TEST_F(CtlCommands, FindPrintsEachAddressOnItsOwnLine)
{
    bench().addModule(lpt2(), 0);
    bench().addModule(lpt2(), 248);
    bench().addModule(lpt2(), 252); // never probed
    EXPECT_EQ(run({"find", "--port", "LPT2"}), 0);
    // The modules at 0 and 248 are each printed on a line of their own, and 252 does not appear.
    EXPECT_EQ(out.str(), "0\n248\n");
}

TEST_F(CtlCommands, NoAnswerIsStatusOneWithTheDriversLine)
{
    bench().addModule(lpt1(), 132);
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"read", "--port", "LPT2"}, "qx580ctl: no module answers at address 132 on LPT2 (Simulated printer ports)\n"},
        {{"find", "--port", "LPT2"}, "qx580ctl: no module found on LPT2 (Simulated printer ports)\n"},
        {{"watch", "--port", "LPT2", "--duration", "10s"}, "qx580ctl: no module answers at address 132 on LPT2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.arguments), 1) << c.arguments[0];
        // rfind at 0 tests that stderr starts with the text. For watch only the start is fixed.
        EXPECT_EQ(err.str().rfind(c.says, 0), 0u) << err.str();
    }
    EXPECT_NE(out.str().find("1 readings"), std::string::npos) << "watch ends after the first: " << out.str();
}

TEST_F(CtlCommands, KeepGoingWatchesOnWithoutAnAnswer)
{
    // With --keep-going and no module, the watch runs its whole second instead of stopping at the
    // first silence.
    EXPECT_EQ(run({"watch", "--duration", "1s", "--keep-going", "--csv", "-"}), 0);
    const std::string csv = out.str();
    // The 1 s watch writes 12 lines of CSV, and the summary counts 11 readings without an answer.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 12) << csv;
    EXPECT_NE(csv.find(",4294967295,,,0.000000,,no module answers\n"), std::string::npos) << csv;
    EXPECT_NE(err.str().find("11 without an answer"), std::string::npos) << err.str();
}

TEST_F(CtlCommands, PortAndAddressComeFromTheSettingsFileWhenNotGiven)
{
    bench().addModule(lpt2(), 36);
    bench().addModule(lpt1(), 132);
    // $24 is 36, so the stop reaches the module at 36 on LPT2 and leaves the one at 132 on LPT1
    // running.
    writeFile(directory.file("qx580.ini"), "[Setup]\nPort=LPT2\nAddress=$24\n");
    run({"stop"});
    EXPECT_FALSE(bench().lpt2().modules().front().running());
    EXPECT_TRUE(lpt1().modules().front().running());

    // Giving one of the two options does not drop the file's other value.
    EXPECT_EQ(run({"read", "--port", "LPT1"}), 1) << "the address still comes from the file: 36 on LPT1";
    EXPECT_EQ(run({"read", "--address", "132"}), 1) << "the port still comes from the file: 132 on LPT2";
    // Loading the settings never writes the file back.
    EXPECT_EQ(readFile(directory.file("qx580.ini")), "[Setup]\nPort=LPT2\nAddress=$24\n") << "never written";
}

TEST_F(CtlCommands, WithoutSettingsFileTheWindowsDefaults)
{
    bench().addModule(lpt1(), 132);
    EXPECT_EQ(run({"read"}), 0) << err.str();
    // With no file, the defaults LPT1 and 132 reach the module, and no file is created.
    EXPECT_FALSE(std::filesystem::exists(directory.file("qx580.ini")));
}

TEST_F(CtlCommands, FifoInPlaceOfTheSettingsFileReadsAsMissing)
{
    bench().addModule(lpt1(), 132);
    ASSERT_EQ(::mkfifo(directory.file("qx580.ini").c_str(), 0600), 0);
    // The bus record below shows the read went on with the defaults.
    EXPECT_EQ(run({"read"}), 0) << err.str(); // and does not wait for a writer
    EXPECT_FALSE(lpt1().record().empty());
}

TEST_F(CtlCommands, UnreadableSettingsFileIsStatusTwo)
{
    bench().addModule(lpt1(), 132);
    std::filesystem::create_directory(directory.file("qx580.ini")); // unreadable as a file, even for root
    // Status 2 sets a bad settings file apart from status 1, no answer, and the port is never
    // touched.
    EXPECT_EQ(run({"read"}), 2);
    EXPECT_EQ(err.str(), "qx580ctl: cannot read the settings file " + directory.file("qx580.ini") + ": Is a directory\n");
    EXPECT_TRUE(lpt1().record().empty());
    EXPECT_EQ(run({"read", "--port", "LPT1", "--address", "132"}), 0) << "not needed when both are given";
}

TEST_F(CtlCommands, PlotHandsItsFilesAndSizeOnWithoutTouchingAPort)
{
    // The size "800x500" is split into a width and a height, and the plot touches no port.
    EXPECT_EQ(run({"plot", "run.csv", "drift.svg", "--size", "800x500"}), 0);
    ASSERT_TRUE(plotted);
    EXPECT_EQ(plotted->plotInput, "run.csv");
    EXPECT_EQ(plotted->plotOutput, "drift.svg");
    EXPECT_EQ(plotted->plotWidth, 800);
    EXPECT_EQ(plotted->plotHeight, 500);
    EXPECT_TRUE(lpt1().record().empty() && lpt2().record().empty());
}

} // namespace
