// Ctl: read, start, stop, reset, find and power-cycle on the simulated bench, where the port and address
// come from, and every row of the manual's exit status table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

#include "BusDecoder.h"
#include "CtlFixture.h"
#include "port/PrinterPortRegisters.h"

using namespace std::chrono_literals;

namespace {

// Every test runs the command through the fixture's run() on a simulated bench, with lpt1() and
// lpt2() as its two ports; a module is added at an address before the command that needs one.
class Ctl : public CtlFixture {};

TEST_F(Ctl, ReadGivesUtcCountAndModuleSeconds)
{
    bench().addModule(lpt1(), 132);
    // At 10 µs a tick, 1234567890 µs gives the count 123456789, which the line shows again as
    // 1234.56789 module seconds.
    clock.advance(1234567890us); // 123 456 789 ticks
    EXPECT_EQ(run({"read", "--port", "LPT1", "--address", "132"}), 0);
    EXPECT_EQ(out.str(), "2026-12-16T00:20:34.567Z  count 123456789  module 1234.56789 s\n");
}

// The window's register write, then a reading that finds the module there.
TEST_F(Ctl, CommandsWriteTheWindowsRegistersAndCheckForAnAnswer)
{
    bench().addModule(lpt1(), 255);
    const struct {
        const char* command;
        std::uint8_t registerAddress;
    } cases[] = {{"start", 0}, {"stop", 255}, {"reset", 1}};
    // No --port is given, so each command reaches the module on LPT1 at 255. The record is cleared
    // before each command so that only that command's accesses are decoded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        lpt1().clearRecord();
        EXPECT_EQ(run({c.command, "--address", "255"}), 0);
        const auto ops = decodeBus(lpt1().record(), Lpt1Registers.data);
        // Five operations are expected: the command's write, then four reads that check a module
        // answers.
        EXPECT_EQ(ops.size(), 5u);
        if (!ops.empty()) {
            // The register differs per command (start 0, stop 255, reset 1), and the value written
            // is 0 each time.
            EXPECT_EQ(ops[0], (RegisterOp{RegisterOp::Kind::Write, c.registerAddress, 0}));
        }
        for (std::size_t i = 1; i < ops.size(); ++i)
            EXPECT_EQ(ops[i].kind, RegisterOp::Kind::Read);
        // A command that succeeds prints nothing, either to standard output or to standard error.
        EXPECT_TRUE(out.str().empty() && err.str().empty());
    }
}

TEST_F(Ctl, StopHoldsResetClearsStartRuns)
{
    bench().addModule(lpt1(), 132);
    // After 1 s the count is 100000. Stopping then holds it there through the next second.
    clock.advance(1s);
    run({"stop"});
    clock.advance(1s);
    run({"read"});
    EXPECT_NE(out.str().find("count 100000 "), std::string::npos) << out.str();
    run({"reset"});
    // Reset brings the count to 0 and start lets it run again; 20 µs later it reads 2.
    run({"start"});
    clock.advance(20us);
    run({"read"});
    EXPECT_NE(out.str().find("count 2 "), std::string::npos) << out.str();
}

TEST_F(Ctl, FindPrintsEachAddressOnItsOwnLine)
{
    bench().addModule(lpt2(), 0);
    bench().addModule(lpt2(), 248);
    // Only 0 and 248 appear in the output, each followed by a newline.
    bench().addModule(lpt2(), 252); // never probed
    EXPECT_EQ(run({"find", "--port", "LPT2"}), 0);
    EXPECT_EQ(out.str(), "0\n248\n");
}

// The man page's exit status table, row by row.
struct StatusCase {
    // This is the row's test name; it must be a valid gtest name, so the rows use underscores.
    const char* name;
    std::vector<std::string> arguments;
    // This is the exit status the run must return.
    int status;
    // The first line on standard error begins so; empty: nothing on standard error.
    std::string says;
};

// gtest names a failed row by this, not by its bytes.
void PrintTo(const StatusCase& row, std::ostream* out) { *out << row.name; }


// Each row gets a fresh fixture with one module, on LPT1 at address 132.
class ExitStatus : public CtlFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ExitStatus, AsTheManualSays)
{
    bench().addModule(lpt1(), 132);
    std::filesystem::create_directory(directory.file("folder"));
    std::filesystem::create_directory(directory.file("settings"));
    const StatusCase& c = GetParam();
    EXPECT_EQ(run(c.arguments), c.status) << err.str();
    // find() gives npos when there is no newline, so substr keeps the whole text. Empty standard
    // error therefore matches an empty says.
    EXPECT_EQ(err.str().substr(0, err.str().find('\n')), c.says) << err.str();
}

// This is the suffix expected when --port LPT2 is given but the address falls back to its default
// of 132.
const std::string Where = "on simulated LPT2 (the default; choose another with --address)";

// The lambda names each instance by its row's name field.
INSTANTIATE_TEST_SUITE_P(Table, ExitStatus, ::testing::Values(
    StatusCase{"read", {"read"}, 0, ""},
    StatusCase{"find", {"find"}, 0, ""},
    StatusCase{"start", {"start"}, 0, ""},
    StatusCase{"watch", {"watch", "--duration", "1s"}, 0, ""},
    StatusCase{"read_without_a_module", {"read", "--port", "LPT2"}, 1,
               "qx580ctl: no module answers at address 132 " + Where},
    StatusCase{"start_without_a_module", {"start", "--port", "LPT2"}, 1,
               "qx580ctl: no module answers at address 132 " + Where},
    StatusCase{"stop_without_a_module", {"stop", "--port", "LPT2"}, 1,
               "qx580ctl: no module answers at address 132 " + Where},
    StatusCase{"reset_without_a_module", {"reset", "--port", "LPT2"}, 1,
               "qx580ctl: no module answers at address 132 " + Where},
    StatusCase{"find_without_a_module", {"find", "--port", "LPT2"}, 1,
               "qx580ctl: no module found on simulated LPT2"},
    StatusCase{"watch_without_a_module", {"watch", "--port", "LPT2", "--address", "132"}, 1,
               "qx580ctl: no module answers at address 132 on simulated LPT2"},
    StatusCase{"watch_into_a_missing_folder", {"watch", "--csv", "none/log.csv"}, 1,
               "qx580ctl: cannot write none/log.csv: No such file or directory"},
    StatusCase{"watch_into_a_folder", {"watch", "--csv", "/"}, 1, "qx580ctl: cannot write /: Is a directory"},
    StatusCase{"a_wrong_command_line", {"read", "--address", "256"}, 2,
               "qx580ctl: --address: not a module address 0-255: 256; see qx580ctl read --help"},
    StatusCase{"an_unknown_command", {"bogus"}, 2, "qx580ctl: not a command or option here: bogus; see qx580ctl --help"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ctl, UnreadableSettingsFileIsStatusTwo)
{
    bench().addModule(lpt1(), 132);
    // A directory cannot be read as a file, whatever the user's permissions. That makes the read
    // fail the same way in every environment.
    std::filesystem::create_directory(directory.file("qx580.ini")); // unreadable as a file, even for root
    EXPECT_EQ(run({"read"}), 2);
    EXPECT_EQ(err.str(), "qx580ctl: cannot read the settings file " + directory.file("qx580.ini") + ": Is a directory\n");
    // An empty record shows the settings file is read before any port access. A failure there
    // leaves the bus untouched.
    EXPECT_TRUE(lpt1().record().empty());
    // When both --port and --address are given, the settings file is never opened, so the bad file
    // no longer matters.
    EXPECT_EQ(run({"read", "--port", "LPT1", "--address", "132"}), 0) << "not needed when both are given";
}

TEST_F(Ctl, StandardOutputThatCannotBeWrittenIsStatusOne)
{
    bench().addModule(lpt1(), 132);
    // Every write to /dev/full fails with ENOSPC. Pointing outStream at it makes each command's
    // output fail.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    RowStream stream(full, true);
    outStream = &stream;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"read"}, {"find"}, {"--help"}, {"watch", "--duration", "1s", "--csv", "-"}}) {
        SCOPED_TRACE(arguments[0]);
        EXPECT_EQ(run(arguments), 1);
        EXPECT_NE(err.str().find("qx580ctl: cannot write standard output: No space left on device"), std::string::npos)
            << err.str();
    }
}

TEST_F(Ctl, PortAndAddressComeFromTheSettingsFileWhenNotGiven)
{
    bench().addModule(lpt2(), 36);
    bench().addModule(lpt1(), 132);
    const std::string ini = directory.file("qx580.ini");
    // Address=$24 is read as hexadecimal 36, the address of the LPT2 module. Only that module
    // stops; the LPT1 module at 132 keeps running.
    writeFile(ini, "[Setup]\nPort=LPT2\nAddress=$24\n");
    run({"stop"});
    EXPECT_FALSE(bench().lpt2().modules().front().running());
    EXPECT_TRUE(lpt1().modules().front().running());

    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {{"read", "--port", "LPT1"}, "at address 36 on simulated LPT1 (from " + ini +
                                         "; choose another with --address)\n"},
        {{"read", "--address", "132"}, "at address 132 on simulated LPT2 (from " + ini +
                                           "; choose another with --port)\n"},
        {{"read", "--address", "132", "--port", "LPT2"}, "at address 132 on simulated LPT2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        EXPECT_EQ(run(c.arguments), 1);
        EXPECT_EQ(err.str(), "qx580ctl: no module answers " + c.says);
    }
    writeFile(ini, "[Setup]\nPort=LPT1\nAddress=100\n");
    // With neither given, both values come from the file, and the hint names both options.
    EXPECT_EQ(run({"read"}), 1);
    EXPECT_EQ(err.str(), "qx580ctl: no module answers at address 100 on simulated LPT1 (from " + ini +
                             "; choose another with --port and --address)\n");
    // The file's text is unchanged after all of these runs.
    EXPECT_EQ(readFile(ini), "[Setup]\nPort=LPT1\nAddress=100\n") << "never written";
}

TEST_F(Ctl, WithoutSettingsFileTheWindowsDefaults)
{
    bench().addModule(lpt1(), 132);
    EXPECT_EQ(run({"read"}), 0) << err.str();
    // The defaults, LPT1 and address 132, are used without the file being created.
    EXPECT_FALSE(std::filesystem::exists(directory.file("qx580.ini")));
}

TEST_F(Ctl, FifoInPlaceOfTheSettingsFileReadsAsMissing)
{
    bench().addModule(lpt1(), 132);
    // Opening a FIFO for reading would wait for a writer. Reading succeeds here only if the FIFO
    // is treated as a missing file.
    ASSERT_EQ(::mkfifo(directory.file("qx580.ini").c_str(), 0600), 0);
    EXPECT_EQ(run({"read"}), 0) << err.str(); // and does not wait for a writer
    // A non-empty record shows the command went on to reach the port.
    EXPECT_FALSE(lpt1().record().empty());
}

TEST_F(Ctl, PlotHandsItsFilesAndSizeOnWithoutTouchingAPort)
{
    // plotted holds the options handed to the fixture's plot callback.
    EXPECT_EQ(run({"plot", "run.csv", "drift.svg", "--size", "800x500"}), 0);
    ASSERT_TRUE(plotted);
    EXPECT_EQ(plotted->plotInput, "run.csv");
    EXPECT_EQ(plotted->plotOutput, "drift.svg");
    EXPECT_EQ(plotted->plotWidth, 800);
    EXPECT_EQ(plotted->plotHeight, 500);
    // Plotting must not touch either port's record.
    EXPECT_TRUE(lpt1().record().empty() && lpt2().record().empty());
}

// A stopped module and a running one, each at 0 again and running; the bench's wiring stays.
TEST_F(Ctl, PowerCyclePutsEveryModuleOfTheBenchAtZero)
{
    bench().addModule(lpt1(), 132);
    bench().addModule(lpt2(), 4);
    clock.advance(5s);
    // After 5 s, the LPT2 module is stopped at its count while the LPT1 module keeps running, so
    // the two start from different states.
    ASSERT_EQ(run({"stop", "--port", "LPT2", "--address", "4"}), 0) << err.str();
    ASSERT_EQ(run({"power-cycle", "--sim-ppm", "20"}), 0) << err.str();
    EXPECT_EQ(out.str(), "");
    for (VirtualPort* port : {&lpt1(), &lpt2()}) {
        SCOPED_TRACE(port == &lpt1() ? "LPT1" : "LPT2");
        // Each port still has exactly its one module after the power cycle.
        EXPECT_EQ(port->modules().size(), 1u);
        for (const Qx580Module& module : port->modules()) {
            EXPECT_TRUE(module.running());
            EXPECT_EQ(module.count(), 0u);
        }
    }
}

} // namespace

TEST_F(Ctl, DoctorOnTheBenchReadsTwiceAndSendsNoCommand)
{
    bench().addModule(lpt1(), 132);
    lpt1().clearRecord();
    // The clock has not moved since the module was added, so the first read gives count 0.
    EXPECT_EQ(run({"doctor", "--port", "LPT1", "--address", "132"}), 0) << out.str();
    EXPECT_EQ(out.str(), "qx580ctl doctor: LPT1, address 132 (from --port and --address)\n"
                         "ok    simulated printer ports: a bench of this process's own\n"
                         "ok    module: answers at address 132 on LPT1, count 0\n"
                         "ok    counting: 100,000 a second (from 0 to 20000 in 200 ms)\n"
                         "qx580ctl doctor: every step is ok\n");
    // Every access is a read: doctor neither sends a command nor searches addresses.
    for (const RegisterOp& op : decodeBus(lpt1().record(), Lpt1Registers.data))
        EXPECT_EQ(op.kind, RegisterOp::Kind::Read) << "no command, no search";

    run({"stop", "--address", "132"});
    // The count stays at the 20000 it reached during the first doctor's 200 ms. So doctor reports
    // the module as stopped and exits with 1.
    EXPECT_EQ(run({"doctor", "--address", "132"}), 1);
    EXPECT_NE(out.str().find("FAIL  counting: the module is stopped (from 20000 to 20000 in 200 ms); start it: qx580ctl start "
                             "--port LPT1 --address 132\n"),
              std::string::npos)
        << out.str();
    // Only --address was given, so the port is the default, and the hint suggests --port.
    EXPECT_NE(out.str().find("(the default; choose another with --port)"), std::string::npos) << out.str();
    EXPECT_EQ(run({"doctor", "--address", "200"}), 1);
    EXPECT_NE(out.str().find("FAIL  module: no module answers at address 200 on LPT1"), std::string::npos) << out.str();
}
