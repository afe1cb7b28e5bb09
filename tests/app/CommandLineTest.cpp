// The command line: help and version without a window, Qt's own options handed on, unknown arguments,
// and no display, for the program on real printer ports and the one on the simulated bench.
#include <gmock/gmock.h>

#include "Version.h"
#include "app/CommandLine.h"
#include "port/VicPort.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The fields are read as the platform variable, DISPLAY and WAYLAND_DISPLAY, in that order, as the
// display table below uses them. This environment sets DISPLAY alone.
const DisplayEnvironment X{nullptr, ":0", nullptr};
// Each identity holds the program's name, whether it runs on the simulated bench, and the manual
// command that its help ends with.
const ProgramIdentity Real{"qx580", false, "man qx580"};
const ProgramIdentity Simulated{"qx580-sim", true, "man -l /home/ann/qx580/build/qx580.1"};

// Counts newline characters. A one-line message ending in '\n' counts 1, and text after the last
// newline adds nothing.
int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

} // namespace

TEST(CommandLine, TheSimulatedDriverLibraryIsTheOneLinkedHere)
{
    EXPECT_TRUE(simulatedDriverLibrary()) << "these tests link the simulated library";
}

TEST(CommandLine, HelpSaysWhichProgramItIsAndEndsWithItsManualPage)
{
    // Help is checked both with a display and with an empty environment. It must be printed and
    // must leave the window closed in either case.
    for (const DisplayEnvironment& environment : {X, DisplayEnvironment{}}) {
        SCOPED_TRACE(environment.xDisplay ? "with a display" : "without a display");
        const CommandLineOutcome real = readCommandLine({"--help"}, Real, environment);
        EXPECT_FALSE(real.openWindow);
        EXPECT_EQ(real.exitCode, 0);
        EXPECT_EQ(real.standardError, "");
        EXPECT_THAT(real.standardOutput, ::testing::StartsWith("Usage: qx580 [--help | --version] [Qt's options]\n"));
        EXPECT_THAT(real.standardOutput, HasSubstr("the options of every Qt program, such as -style Fusion"));
        EXPECT_THAT(real.standardOutput, HasSubstr("ppdev"));
        EXPECT_THAT(real.standardOutput, HasSubstr("qx580-sim is the same program"));
        // The help of the real program points to qx580-sim but does not describe the simulated
        // bench.
        EXPECT_THAT(real.standardOutput, Not(HasSubstr("simulated bench")));
        EXPECT_THAT(real.standardOutput, EndsWith("\nThe manual: man qx580\n"));

        const CommandLineOutcome simulated = readCommandLine({"-h"}, Simulated, environment);
        EXPECT_EQ(simulated.exitCode, 0);
        EXPECT_THAT(simulated.standardOutput, ::testing::StartsWith("Usage: qx580-sim [--help | --version]"));
        for (const char* says : {"simulated hardware", "qx580ctl-sim", "qx580 is the same program on real printer ports",
                                 "outlives the program", "keeps its count and its Start/Stop state",
                                 "sees the same modules"})
            EXPECT_THAT(simulated.standardOutput, HasSubstr(says));
        EXPECT_THAT(simulated.standardOutput, EndsWith("\nThe manual: man -l /home/ann/qx580/build/qx580.1\n"));

        // Each line is measured from its start to the next newline and must be at most 80
        // characters. Both texts end in '\n', as the checks above require, so their last lines are
        // measured too.
        for (const std::string& text : {real.standardOutput, simulated.standardOutput}) {
            std::size_t start = 0;
            for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
                EXPECT_LE(end - start, 80u) << "within a terminal's width: " << text.substr(start, end - start);
        }
    }
}

TEST(CommandLine, VersionNamesTheSimulatedHardware)
{
    // The version line is the name, a space, Version and a newline. The simulated program adds "
    // (simulated hardware)" before the newline.
    EXPECT_EQ(readCommandLine({"--version"}, Real, X).standardOutput, std::string("qx580 ") + Version + "\n");
    const CommandLineOutcome simulated = readCommandLine({"--version"}, Simulated, {});
    EXPECT_FALSE(simulated.openWindow);
    EXPECT_EQ(simulated.exitCode, 0);
    EXPECT_EQ(simulated.standardOutput, std::string("qx580-sim ") + Version + " (simulated hardware)\n");
}

namespace {

// A null refusal means the arguments are accepted. placedByQt is set in the cases whose arguments
// include a window geometry, -qwindowgeometry or -geometry.
struct ArgumentsCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* refusal; // the error line's text after "qx580: ", or null where the window opens
    bool placedByQt = false;
};

// Prints only the case's name, so a failure message names the case and not the raw contents of the
// struct.
std::ostream& operator<<(std::ostream& out, const ArgumentsCase& c) { return out << c.name; }

class CommandLineArguments : public ::testing::TestWithParam<ArgumentsCase> {};

} // namespace

// Qt's options reach Qt, each with its value and in the user's order; anything else is refused before any
// window opens, with the first argument refused named.
TEST_P(CommandLineArguments, QtsOptionsGoToQtAndAnythingElseIsExitCodeTwo)
{
    const ArgumentsCase& c = GetParam();
    const CommandLineOutcome outcome = readCommandLine(c.arguments, Real, X);
    EXPECT_EQ(outcome.standardOutput, "");
    if (!c.refusal) {
        EXPECT_TRUE(outcome.openWindow);
        EXPECT_EQ(outcome.standardError, "");
        // Accepted arguments reach Qt unchanged and in the user's order, values included.
        EXPECT_EQ(outcome.qtArguments, c.arguments);
        EXPECT_EQ(outcome.placedByQt, c.placedByQt);
        return;
    }
    EXPECT_FALSE(outcome.openWindow);
    EXPECT_EQ(outcome.exitCode, 2);
    // The refusal line takes this form, for example: "qx580: unknown argument '--verbose' (see
    // qx580 --help)" and a newline, with exit code 2 and nothing on standard output.
    EXPECT_EQ(outcome.standardError, std::string("qx580: ") + c.refusal + " (see qx580 --help)\n");
}

// In ValueMissing the last option has no value left to take. In FirstRefusedNamed a trailing
// -style would also lack its value, but '--bogus' comes first and is the one named. The lambda
// names each instance after its case, so these names must stay usable as test names.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineArguments, ::testing::Values(
    ArgumentsCase{"Nothing", {}, nullptr},
    ArgumentsCase{"StyleAndPlatform", {"-style", "Fusion", "-platform", "offscreen"}, nullptr},
    ArgumentsCase{"JoinedStyle", {"-style=Fusion", "-stylesheet=look.qss"}, nullptr},
    ArgumentsCase{"TwoDashes", {"--style", "Fusion", "--reverse"}, nullptr},
    ArgumentsCase{"WindowOptions", {"-qwindowgeometry", "400x300+10+20", "-qwindowtitle", "Bench 2",
                                    "-qwindowicon", "timer.png", "-reverse", "-widgetcount"}, nullptr, true},
    ArgumentsCase{"PlatformFolders", {"-platformpluginpath", "/opt/qt", "-platformtheme", "gtk3",
                                      "-plugin", "evdevkeyboard", "-session", "1a2b"}, nullptr},
    ArgumentsCase{"XOptions", {"-display", ":1", "-geometry", "+0+0", "-title", "T", "-name", "lab",
                               "-nograb"}, nullptr, true},
    // a value is the next argument whatever it looks like, as Qt takes it
    ArgumentsCase{"ValueLikeAnOption", {"-qwindowtitle", "--help"}, nullptr},
    ArgumentsCase{"Unknown", {"--verbose"}, "unknown argument '--verbose'"},
    ArgumentsCase{"AFile", {"qx580.ini"}, "unknown argument 'qx580.ini'"},
    ArgumentsCase{"Empty", {""}, "unknown argument ''"},
    ArgumentsCase{"NotOneOfQts", {"-sync"}, "unknown argument '-sync'"},
    // Qt reads "=" only for -style, -stylesheet and -qmljsdebugger, so this would not reach the platform
    ArgumentsCase{"PlatformWithEquals", {"-platform=offscreen"}, "unknown argument '-platform=offscreen'"},
    ArgumentsCase{"ValueMissing", {"-style", "Fusion", "-platform"}, "option '-platform' needs a value"},
    ArgumentsCase{"FirstRefusedNamed", {"-reverse", "--bogus", "-style"}, "unknown argument '--bogus'"}),
    [](const ::testing::TestParamInfo<ArgumentsCase>& info) { return std::string(info.param.name); });

// --help and --version are answered even when a refused argument comes before them. Exit 0 and the
// version line show that no refusal was printed instead.
TEST(CommandLine, HelpAndVersionWinOverARefusedArgument)
{
    EXPECT_EQ(readCommandLine({"--bogus", "--help"}, Real, X).exitCode, 0);
    EXPECT_EQ(readCommandLine({"-style", "Fusion", "--bogus", "--version"}, Real, X).standardOutput,
              std::string("qx580 ") + Version + "\n");
}

namespace {

// opens says whether the window may open. why is a part of the one-line error that names the
// cause. arguments defaults to none.
struct DisplayCase {
    const char* name;
    DisplayEnvironment environment;
    bool opens;
    const char* why; // what the line without a display names
    std::vector<std::string> arguments = {};
};

std::ostream& operator<<(std::ostream& out, const DisplayCase& c) { return out << c.name; }

class CommandLineDisplays : public ::testing::TestWithParam<DisplayCase> {};

} // namespace

// For both programs a missing display gives exit code 1 and exactly one line on standard error.
// The line starts with "<name>: cannot open its window", names the cause, and points to the
// command-line tool of the same kind.
TEST_P(CommandLineDisplays, OneLineToTheUserInsteadOfQtsAbort)
{
    const DisplayCase& c = GetParam();
    for (const ProgramIdentity& program : {Real, Simulated}) {
        SCOPED_TRACE(program.name);
        const CommandLineOutcome outcome = readCommandLine(c.arguments, program, c.environment);
        EXPECT_EQ(outcome.openWindow, c.opens);
        if (c.opens)
            continue;
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(lines(outcome.standardError), 1);
        EXPECT_THAT(outcome.standardError, ::testing::StartsWith(std::string(program.name) + ": cannot open its window"));
        EXPECT_THAT(outcome.standardError, HasSubstr(c.why));
        // The trailing space in "use qx580ctl " keeps the real program's check from matching "use
        // qx580ctl-sim".
        EXPECT_THAT(outcome.standardError, HasSubstr(program.simulated ? "use qx580ctl-sim" : "use qx580ctl "));
    }
}

// Empty strings count as unset. An empty platform leaves DISPLAY to decide. A list opens when any
// of its platforms finds its display, or when it names offscreen. The -platform option outranks
// the variable, even one set to offscreen. -display and --display both supply the display.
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
    DisplayCase{"ListWithOffscreen", {"xcb;offscreen", nullptr, nullptr}, true, ""},
    // Qt's -platform and -display outrank QT_QPA_PLATFORM and DISPLAY
    DisplayCase{"PlatformOption", {nullptr, nullptr, nullptr}, true, "", {"-platform", "offscreen"}},
    DisplayCase{"PlatformOptionOverVariable", {"offscreen", nullptr, nullptr}, false, "-platform xcb finds no display",
                {"-platform", "xcb"}},
    DisplayCase{"DisplayOption", {"xcb", nullptr, nullptr}, true, "", {"-display", ":1"}},
    DisplayCase{"DisplayOptionWithoutPlatform", {nullptr, nullptr, nullptr}, true, "", {"--display", ":1"}}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });
