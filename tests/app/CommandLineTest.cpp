// The command line: help and version without a window, unknown arguments, and no display, for the
// program on real printer ports and the one on the simulated bench.
#include <gmock/gmock.h>

#include "Version.h"
#include "app/CommandLine.h"
#include "port/VicPort.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const DisplayEnvironment X{nullptr, ":0", nullptr};
const ProgramIdentity Real{"qx580", false};
const ProgramIdentity Simulated{"qx580-sim", true};

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

} // namespace

TEST(CommandLine, TheSimulatedDriverLibraryIsTheOneLinkedHere)
{
    EXPECT_TRUE(simulatedDriverLibrary()) << "these tests link the simulated library";
}

TEST(CommandLine, HelpSaysWhichProgramItIsAndEndsWithItsManualPage)
{
    for (const DisplayEnvironment& environment : {X, DisplayEnvironment{}}) {
        SCOPED_TRACE(environment.xDisplay ? "with a display" : "without a display");
        const CommandLineOutcome real = readCommandLine({"--help"}, Real, environment);
        EXPECT_FALSE(real.openWindow);
        EXPECT_EQ(real.exitCode, 0);
        EXPECT_EQ(real.standardError, "");
        EXPECT_THAT(real.standardOutput, ::testing::StartsWith("Usage: qx580 [--help | --version]\n"));
        EXPECT_THAT(real.standardOutput, HasSubstr("ppdev"));
        EXPECT_THAT(real.standardOutput, HasSubstr("qx580-sim is the same program"));
        EXPECT_THAT(real.standardOutput, Not(HasSubstr("simulated bench")));
        EXPECT_THAT(real.standardOutput, EndsWith("\nThe manual: man qx580\n"));

        const CommandLineOutcome simulated = readCommandLine({"-h"}, Simulated, environment);
        EXPECT_EQ(simulated.exitCode, 0);
        EXPECT_THAT(simulated.standardOutput, ::testing::StartsWith("Usage: qx580-sim [--help | --version]\n"));
        for (const char* says : {"simulated hardware", "qx580ctl-sim", "qx580 is the same program on real printer ports",
                                 "outlives the program", "keeps its count and its Start/Stop state",
                                 "sees the same modules"})
            EXPECT_THAT(simulated.standardOutput, HasSubstr(says));
        EXPECT_THAT(simulated.standardOutput, EndsWith("\nThe manual: man qx580-sim\n"));

        for (const std::string& text : {real.standardOutput, simulated.standardOutput}) {
            std::size_t start = 0;
            for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
                EXPECT_LE(end - start, 80u) << "within a terminal's width: " << text.substr(start, end - start);
        }
    }
}

TEST(CommandLine, VersionNamesTheSimulatedHardware)
{
    EXPECT_EQ(readCommandLine({"--version"}, Real, X).standardOutput, std::string("qx580 ") + Version + "\n");
    const CommandLineOutcome simulated = readCommandLine({"--version"}, Simulated, {});
    EXPECT_FALSE(simulated.openWindow);
    EXPECT_EQ(simulated.exitCode, 0);
    EXPECT_EQ(simulated.standardOutput, std::string("qx580-sim ") + Version + " (simulated hardware)\n");
}

TEST(CommandLine, AnythingElseIsOneErrorLineAndExitCodeTwo)
{
    for (const char* argument : {"--verbose", "-platform", "qx580.ini", ""}) {
        SCOPED_TRACE(argument);
        const CommandLineOutcome outcome = readCommandLine({argument}, Real, X);
        EXPECT_FALSE(outcome.openWindow);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.standardError, std::string("qx580: unknown argument '") + argument + "' (see qx580 --help)\n");
        EXPECT_EQ(outcome.standardOutput, "");
    }
}

namespace {

struct DisplayCase {
    const char* name;
    DisplayEnvironment environment;
    bool opens;
    const char* why; // what the line without a display names
};

std::ostream& operator<<(std::ostream& out, const DisplayCase& c) { return out << c.name; }

class CommandLineDisplays : public ::testing::TestWithParam<DisplayCase> {};

} // namespace

TEST_P(CommandLineDisplays, OneLineToTheUserInsteadOfQtsAbort)
{
    const DisplayCase& c = GetParam();
    for (const ProgramIdentity& program : {Real, Simulated}) {
        SCOPED_TRACE(program.name);
        const CommandLineOutcome outcome = readCommandLine({}, program, c.environment);
        EXPECT_EQ(outcome.openWindow, c.opens);
        if (c.opens)
            continue;
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(lines(outcome.standardError), 1);
        EXPECT_THAT(outcome.standardError, ::testing::StartsWith(std::string(program.name) + ": cannot open its window"));
        EXPECT_THAT(outcome.standardError, HasSubstr(c.why));
        EXPECT_THAT(outcome.standardError, HasSubstr(program.simulated ? "use qx580ctl-sim" : "use qx580ctl "));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineDisplays, ::testing::Values(
    DisplayCase{"X", {nullptr, ":0", nullptr}, true, ""},
    DisplayCase{"Wayland", {nullptr, nullptr, "wayland-0"}, true, ""},
    DisplayCase{"Nothing", {nullptr, nullptr, nullptr}, false, "DISPLAY and WAYLAND_DISPLAY are not set"},
    DisplayCase{"EmptyDisplays", {nullptr, "", ""}, false, "DISPLAY and WAYLAND_DISPLAY are not set"},
    DisplayCase{"Offscreen", {"offscreen", nullptr, nullptr}, true, ""},
    DisplayCase{"XcbWithoutDisplay", {"xcb", nullptr, "wayland-0"}, false, "QT_QPA_PLATFORM=xcb finds no display"},
    DisplayCase{"WaylandWithoutItsDisplay", {"wayland", ":0", nullptr}, false, "QT_QPA_PLATFORM=wayland finds"},
    DisplayCase{"EmptyPlatform", {"", ":1", nullptr}, true, ""},
    // Qt tries the platforms of a list in turn
    DisplayCase{"ListSecondFinds", {"wayland;xcb", ":0", nullptr}, true, ""},
    DisplayCase{"ListFirstFinds", {"xcb;wayland", nullptr, "wayland-0"}, true, ""},
    DisplayCase{"ListNoneFinds", {"wayland;xcb", nullptr, nullptr}, false, "QT_QPA_PLATFORM=wayland;xcb finds"},
    DisplayCase{"ListWithOffscreen", {"xcb;offscreen", nullptr, nullptr}, true, ""}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });
