// The command line: help and version without a window, unknown arguments, and no display.
#include <gmock/gmock.h>

#include "Version.h"
#include "app/CommandLine.h"

using ::testing::HasSubstr;

namespace {
const DisplayEnvironment X{nullptr, ":0", nullptr};
}

TEST(CommandLine, HelpAndVersionPrintAndExitWithoutAWindow)
{
    for (const DisplayEnvironment& environment : {X, DisplayEnvironment{}}) {
        const CommandLineOutcome version = readCommandLine({"--version"}, "qx580-sim", environment);
        EXPECT_FALSE(version.openWindow);
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.standardOutput, std::string("qx580-sim ") + Version + "\n");
        EXPECT_EQ(version.standardError, "");
        const CommandLineOutcome help = readCommandLine({"--help"}, "qx580", environment);
        EXPECT_FALSE(help.openWindow);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_THAT(help.standardOutput, HasSubstr("Usage: qx580 [--help | --version]"));
    }
}

TEST(CommandLine, AnythingElseIsOneErrorLineAndExitCodeTwo)
{
    for (const char* argument : {"--verbose", "-platform", "qx580.ini", ""}) {
        const CommandLineOutcome outcome = readCommandLine({argument}, "qx580", X);
        EXPECT_FALSE(outcome.openWindow) << argument;
        EXPECT_EQ(outcome.exitCode, 2) << argument;
        EXPECT_EQ(outcome.standardError, std::string("qx580: unknown argument '") + argument + "' (see qx580 --help)\n");
        EXPECT_EQ(outcome.standardOutput, "");
    }
}

TEST(CommandLine, WithoutADisplayOneLineInsteadOfQtsAbort)
{
    struct Case {
        DisplayEnvironment environment;
        bool opens;
    };
    const Case cases[] = {
        {{nullptr, ":0", nullptr}, true},          {{nullptr, nullptr, "wayland-0"}, true},
        {{nullptr, nullptr, nullptr}, false},      {{nullptr, "", ""}, false},
        {{"offscreen", nullptr, nullptr}, true},   {{"xcb", nullptr, "wayland-0"}, false},
        {{"wayland", ":0", nullptr}, false},       {{"", ":1", nullptr}, true},
        // Qt tries the platforms of a list in turn
        {{"wayland;xcb", ":0", nullptr}, true},    {{"xcb;wayland", nullptr, "wayland-0"}, true},
        {{"wayland;xcb", nullptr, nullptr}, false}, {{"xcb;offscreen", nullptr, nullptr}, true},
    };
    for (const Case& c : cases) {
        const CommandLineOutcome outcome = readCommandLine({}, "qx580", c.environment);
        EXPECT_EQ(outcome.openWindow, c.opens) << (c.environment.qpaPlatform ? c.environment.qpaPlatform : "(unset)");
        if (!c.opens) {
            EXPECT_EQ(outcome.exitCode, 1);
            EXPECT_THAT(outcome.standardError, HasSubstr("needs a graphical session"));
            EXPECT_THAT(outcome.standardError, HasSubstr("QT_QPA_PLATFORM=offscreen"));
            EXPECT_EQ(std::count(outcome.standardError.begin(), outcome.standardError.end(), '\n'), 1);
        }
    }
}
