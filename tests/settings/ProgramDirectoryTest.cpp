// The program's directory from the kernel's link to the executable, and the fallback without it; where a
// copy keeps its settings and finds its help, its helpers and its manual: beside itself, or, installed,
// in the user's configuration folder and the install prefix's data, libexec and manual folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <pwd.h>
#include <unistd.h>

#include "TempDir.h"
#include "settings/ProgramDirectory.h"

TEST(ProgramDirectory, FromTheLinkElseTheFallback)
{
    TempDir dir;
    const std::string link = dir.file("exe");
    const std::string regular = dir.file("regular");
    ASSERT_EQ(::symlink("/opt/qx580/bin/qx580", link.c_str()), 0);
    writeFile(regular, "not a link");
    struct Case {
        std::string selfLink;
        std::string directory;
    };
    const Case cases[] = {
        {link, "/opt/qx580/bin/"},
        {dir.file("missing"), "/fallback/"}, // no /proc
        {regular, "/fallback/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(programDirectory("/fallback/", c.selfLink.c_str()), c.directory) << c.selfLink;
}

namespace {

// Sets or clears environment variables for one test and puts the old values back after it.
class ScopedEnvironment {
public:
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    void set(const std::string& name, std::optional<std::string> value)
    {
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace

TEST(ProgramDirectoryTest, OnlyTheConfiguredBinFolderCountsAsInstalled)
{
    ScopedEnvironment environment;
    environment.set("XDG_CONFIG_HOME", "/cfg");
    const std::string installed = installedProgramDirectory();
    ASSERT_TRUE(installed.starts_with('/') && installed.ends_with("/bin/")) << installed;
    const std::string staged = "/tmp/stage" + installed;
    const std::string installedHelp = helpDirectory(installed);
    EXPECT_TRUE(installedHelp.ends_with("/share/qx580/")) << installedHelp;
    const std::string installedHelpers = helperDirectory(installed);
    EXPECT_TRUE(installedHelpers.ends_with("/libexec/qx580/")) << installedHelpers;

    struct Case {
        std::string program;
        std::string settings;
        std::string help;
        std::string helpers;
    };
    const Case cases[] = {
        {installed, "/cfg/qx580/", installedHelp, installedHelpers},
        // a DESTDIR staging of the same install
        {staged, "/cfg/qx580/", "/tmp/stage" + installedHelp, "/tmp/stage" + installedHelpers},
        {"/work/qx580/build/", "/work/qx580/build/", "/work/qx580/build/", "/work/qx580/build/"},
        {"/tmp/x" + installed.substr(1), "/tmp/x" + installed.substr(1), "/tmp/x" + installed.substr(1),
         "/tmp/x" + installed.substr(1)},
        {installed + "old/", installed + "old/", installed + "old/", installed + "old/"},
        {"/home/user/bin/", "/home/user/bin/", "/home/user/bin/", "/home/user/bin/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settingsDirectory(c.program), c.settings) << c.program;
        EXPECT_EQ(helpDirectory(c.program), c.help) << c.program;
        EXPECT_EQ(helperDirectory(c.program), c.helpers) << c.program;
    }
}

TEST(ProgramDirectoryTest, TheManualOpensByNameWhenInstalledElseByItsPathBesideTheProgram)
{
    TempDir build;
    const std::string folder = build.file("");
    writeFile(build.file("qx580ctl.1"), ".TH QX580CTL 1\n");
    EXPECT_EQ(manualCommand(folder, "qx580ctl"), "man -l " + folder + "qx580ctl.1");
    // a copy without its page beside it: the installed page, if any, is the best guess
    EXPECT_EQ(manualCommand(folder, "qx580"), "man qx580");
    // an installed copy's page is in the manual's own folders
    EXPECT_EQ(manualCommand(installedProgramDirectory(), "qx580ctl"), "man qx580ctl");
}

TEST(ProgramDirectoryTest, UserSettingsFolderFollowsTheBaseDirectoryRules)
{
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const std::string accountHome = entry->pw_dir;
    struct Case {
        std::optional<std::string> configHome;
        std::optional<std::string> home;
        std::string expected;
    };
    const Case cases[] = {
        {"/data/config", "/home/ann", "/data/config/qx580/"},
        {std::nullopt, "/home/ann", "/home/ann/.config/qx580/"},
        {"", "/home/ann", "/home/ann/.config/qx580/"},
        {"relative/config", "/home/ann", "/home/ann/.config/qx580/"}, // relative paths are to be ignored
        {std::nullopt, "/home/ann/", "/home/ann/.config/qx580/"},
        {std::nullopt, std::nullopt, accountHome + "/.config/qx580/"},
        {std::nullopt, "", accountHome + "/.config/qx580/"},
    };
    for (const Case& c : cases) {
        ScopedEnvironment environment;
        environment.set("XDG_CONFIG_HOME", c.configHome);
        environment.set("HOME", c.home);
        EXPECT_EQ(userSettingsDirectory(), c.expected)
            << c.configHome.value_or("(unset)") << ", " << c.home.value_or("(unset)");
        EXPECT_EQ(settingsDirectory(installedProgramDirectory()), c.expected);
    }
}
