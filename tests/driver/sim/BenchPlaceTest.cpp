// Where a simulated program's bench lies: the variable's file or a bench of its own, else the runtime
// folder's, else a folder of the user's alone that is checked before it is used.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "TempDir.h"
#include "driver/sim/BenchPlace.h"

namespace {

using Kind = BenchPlace::Kind;

// Each case gives BenchPlace::of the variable's value (null when unset), the runtime folder and
// the root under which the user's own folder is made, and expects a kind and a path; Kind::Private
// and Kind::None carry an empty path.
TEST(BenchPlace, TheVariableBeforeTheRuntimeFolder)
{
    // The root stands in for the place where the user's own folder qx580-sim-<euid> is made, so
    // the cases never touch a real one.
    TempDir root;
    const struct {
        const char* name;
        const char* bench;
        const char* runtimeDir;
        Kind kind;
        std::string path;
    } cases[] = {
        {"a file of the variable", "/some/where/bench", "/run/user/7", Kind::File, "/some/where/bench"},
        {"a bench of this process alone", "private", "/run/user/7", Kind::Private, ""},
        {"a relative path is no place", "bench", "/run/user/7", Kind::None, ""},
        {"the runtime folder's", nullptr, "/run/user/7", Kind::File, "/run/user/7/qx580-sim-bench"},
        {"an empty variable is unset", "", "/run/user/7", Kind::File, "/run/user/7/qx580-sim-bench"},
        {"a relative runtime folder is none", nullptr, "run/user/7", Kind::File,
         root.file("qx580-sim-" + std::to_string(geteuid())) + "/qx580-sim-bench"},
        {"no runtime folder", nullptr, nullptr, Kind::File,
         root.file("qx580-sim-" + std::to_string(geteuid())) + "/qx580-sim-bench"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The third argument is that root, so the last two cases land at
        // root/qx580-sim-<euid>/qx580-sim-bench.
        const BenchPlace place = BenchPlace::of(c.bench, c.runtimeDir, root.path().string());
        EXPECT_EQ(place.kind, c.kind);
        EXPECT_EQ(place.path, c.path);
        // A problem text comes with Kind::None alone; every other kind must leave it empty.
        EXPECT_EQ(place.problem.empty(), c.kind != Kind::None) << place.problem;
    }
    // The text names both the variable and its value.
    EXPECT_EQ(BenchPlace::of("bench", nullptr, root.path().string()).problem,
              "QX580_SIM_BENCH=bench is neither an absolute path nor \"private\"");
}

TEST(BenchPlace, WithoutARuntimeFolderTheBenchLiesInAFolderOfTheUsersAlone)
{
    TempDir root;
    // Named by the effective user id: with euid 1000 it is root/qx580-sim-1000.
    const std::string folder = root.file("qx580-sim-" + std::to_string(geteuid()));
    // The first call makes the folder, so it must be there afterwards.
    ASSERT_EQ(BenchPlace::of(nullptr, nullptr, root.path().string()).kind, Kind::File);
    struct stat made {};
    // lstat, not stat, so a symbolic link put in its place is seen as the link itself.
    ASSERT_EQ(::lstat(folder.c_str(), &made), 0);
    // Masking with 07777 drops the file-type bits; what is left must be exactly 0700.
    EXPECT_EQ(made.st_mode & 07777, 0700u);

    // Start of the detail for a place this user owns; each case appends its own mode.
    const std::string mine = "(owner " + std::to_string(geteuid()) + ", mode ";
    // Each makes the folder's place anew as someone else might have left it; false when it cannot.
    const struct {
        const char* name;
        // Returns false where this user cannot set the place up, as chown to user 12345 needs
        // privilege.
        std::function<bool()> spoil;
        std::string says;
    } cases[] = {
        {"open to others", [&] { return ::mkdir(folder.c_str(), 0700) == 0 && ::chmod(folder.c_str(), 0755) == 0; },
         mine + "0755)"},
        {"a link to a folder", [&] { return ::symlink(root.path().c_str(), folder.c_str()) == 0; },
         ", a symbolic link)"},
        {"a file", [&] { return ::close(::creat(folder.c_str(), 0600)) == 0; }, mine + "0600)"},
        {"another user's",
         [&] { return ::mkdir(folder.c_str(), 0700) == 0 && ::chown(folder.c_str(), 12345, 12345) == 0; },
         "(owner 12345, mode 0700)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the last case left; for a symbolic link, remove_all removes the link and not
        // the folder it names.
        std::filesystem::remove_all(folder);
        // A case this user cannot make is printed and skipped, not failed.
        if (!c.spoil()) {
            std::printf("%s: cannot be made by this user, not tried\n", c.name);
            continue;
        }
        const BenchPlace place = BenchPlace::of(nullptr, nullptr, root.path().string());
        EXPECT_EQ(place.kind, Kind::None);
        // Both the general sentence and the case's own detail, such as "(owner 12345, mode 0700)",
        // must appear.
        EXPECT_NE(place.problem.find(folder + " is not a folder of this user's alone"), std::string::npos)
            << place.problem;
        EXPECT_NE(place.problem.find(c.says), std::string::npos) << place.problem;
    }
}

} // namespace
