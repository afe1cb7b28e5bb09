// The bench file: made whole where there is none and shared by the next program, made anew in place of
// a bench that is empty, of another version, size or mode, or damaged, and refused, left as it was, when
// it is no bench or no regular file of this user's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include "TempDir.h"
#include "driver/sim/BenchFile.h"

namespace {

// Each test gets a fresh temporary folder with the bench path in it, and open passes the power-on
// callback whose count shows whether a bench was made anew.
class BenchFileTest : public ::testing::Test {
protected:
    BenchFile::Opened open() { return BenchFile::open(path, powerOn); }

    struct stat status() const
    {
        // Zero-initialized, so a failed lstat gives zeros; lstat describes a symbolic link itself
        // rather than its target.
        struct stat status {};
        ::lstat(path.c_str(), &status);
        return status;
    }

    TempDir dir;
    const std::string path = dir.file("bench");
    int powerOns = 0;
    // Counts its calls and leaves ppm at 7.5, a value by which a freshly powered-on layout is
    // recognized.
    const BenchFile::PowerOn powerOn = [this](BenchLayout& layout) {
        ++powerOns;
        layout.ppm = 7.5;
    };
};

TEST_F(BenchFileTest, MadeWholeWhereThereIsNoneAndSharedByTheNextProgram)
{
    const BenchFile::Opened first = open();
    ASSERT_TRUE(first.file) << first.problem;
    EXPECT_EQ(powerOns, 1);
    EXPECT_EQ(first.note, "");
    // A new bench belongs to the effective user, has mode 0600 and is exactly one layout long.
    EXPECT_EQ(status().st_mode & 07777, 0600u);
    EXPECT_EQ(status().st_uid, ::geteuid());
    EXPECT_EQ(static_cast<std::size_t>(status().st_size), sizeof(BenchLayout));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "nothing left beside it";
    EXPECT_EQ(first.file->layout().version, BenchFile::Version);
    EXPECT_EQ(first.file->layout().ppm, 7.5);

    const BenchFile::Opened second = open();
    ASSERT_TRUE(second.file) << second.problem;
    EXPECT_EQ(powerOns, 1) << "the bench there is taken as it is";
    second.file->layout().ppm = -3;
    EXPECT_EQ(first.file->layout().ppm, -3) << "both map the one file";
}

TEST_F(BenchFileTest, ABenchThatCannotServeAsItIsIsMadeAnew)
{
    // Opens the bench and edits the mapped layout in place, so the next open sees the spoiled
    // fields in the file.
    const auto patch = [this](auto change) {
        BenchFile::Opened opened = open();
        change(opened.file->layout());
    };
    // Each case spoils a valid bench, and gives the words the note puts after "was".
    const struct {
        const char* name;
        std::function<void()> spoil;
        std::string was;
    } cases[] = {
        {"another version", [&] { patch([](BenchLayout& layout) { layout.version = BenchFile::Version + 1; }); },
         "of version " + std::to_string(BenchFile::Version + 1) + ", not " + std::to_string(BenchFile::Version)},
        {"a shorter one", [&] { ::truncate(path.c_str(), 100); },
         "of another size (100 bytes, not " + std::to_string(sizeof(BenchLayout)) + ")"},
        {"an empty one, as a crash may leave it", [&] { ::truncate(path.c_str(), 0); }, "empty"},
        {"a size in the header that is not this one's", [&] { patch([](BenchLayout& layout) { layout.size = 16; }); },
         "of another size"},
        {"readable by others", [&] { ::chmod(path.c_str(), 0644); }, "of mode 0644, not 0600"},
        {"a module count beyond a port's",
         [&] { patch([](BenchLayout& layout) { layout.bench.lpt1.module_count = 1000000; }); },
         "damaged (LPT1 holds 1000000 modules, more than a port's 64)"},
        {"a module count beyond LPT2's",
         [&] { patch([](BenchLayout& layout) { layout.bench.lpt2.module_count = 65; }); },
         "damaged (LPT2 holds 65 modules, more than a port's 64)"},
        {"a line level that is no bool",
         [&] { patch([](BenchLayout& layout) { std::memset(&layout.bench.lpt2.lines.ninit, 0x41, 1); }); },
         "damaged (LPT2 holds a line level or a module's state that is neither 0 nor 1)"},
        {"a module's state that is no bool",
         [&] {
             patch([](BenchLayout& layout) {
                 // The count is set to 1 so that modules[0] is in use when its running byte is
                 // spoiled.
                 layout.bench.lpt1.module_count = 1;
                 // memset stores byte value 2 in a bool, which no assignment to a bool can do.
                 std::memset(&layout.bench.lpt1.modules[0].running, 2, 1);
             });
         },
         "damaged (LPT1 holds a line level or a module's state that is neither 0 nor 1)"},
        {"a crystal error that is no number", [&] { patch([](BenchLayout& layout) { layout.ppm = std::nan(""); }); },
         "damaged (its crystal error is nan ppm)"},
        {"a crystal error beyond the bound", [&] { patch([](BenchLayout& layout) { layout.ppm = 1e6; }); },
         "damaged (its crystal error is 1000000.000000 ppm)"},
        {"a power-on mark of garbage", [&] { patch([](BenchLayout& layout) { layout.poweringOn = 0x41414141; }); },
         "damaged (its power-on mark is 1094795585)"},
        {"a power-on of an earlier boot",
         [&] { patch([](BenchLayout& layout) { layout.powerOnNs = std::numeric_limits<std::int64_t>::max(); }); },
         "damaged (its power-on lies ahead of the system's clock)"},
        {"a lock of garbage",
         [&] { patch([](BenchLayout& layout) { std::memset(&layout.lock, 0x41, sizeof layout.lock); }); },
         "damaged (its lock is of another kind)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first so each case spoils a bench just made, not the previous case's.
        std::filesystem::remove(path);
        const bool made = open().file != nullptr;
        EXPECT_TRUE(made) << "a bench to spoil";
        if (!made)
            continue;
        c.spoil();
        // Reset so the count shows whether this reopen powered on a new bench.
        powerOns = 0;
        const BenchFile::Opened opened = open();
        EXPECT_TRUE(opened.file) << opened.problem;
        if (!opened.file)
            continue;
        EXPECT_EQ(opened.note, path + " was " + c.was + "; a new bench is made there");
        EXPECT_EQ(powerOns, 1);
        EXPECT_EQ(opened.file->layout().version, BenchFile::Version);
        EXPECT_EQ(status().st_mode & 07777, 0600u);
        // A third open gives no note, so the new bench passes the checks it is opened with.
        EXPECT_EQ(open().note, "") << "and is kept from then on";
    }
}

TEST_F(BenchFileTest, AFileThatIsNoRegularFileOfThisUsersIsRefusedAndLeftAlone)
{
    // A real bench that the symbolic link points to, so the refusal comes from the link and not
    // from what it leads to.
    const std::string elsewhere = dir.file("elsewhere");
    // Each puts something in the bench's place; false when this user cannot.
    const struct {
        const char* name;
        std::function<bool()> make;
        std::string problem;
    } cases[] = {
        {"a symbolic link to a bench",
         [&] { return BenchFile::open(elsewhere, powerOn).file && ::symlink(elsewhere.c_str(), path.c_str()) == 0; },
         path + " is a symbolic link"},
        {"a folder", [&] { return ::mkdir(path.c_str(), 0700) == 0; }, "cannot open " + path + ": Is a directory"},
        {"a named pipe", [&] { return ::mkfifo(path.c_str(), 0600) == 0; }, path + " is not a regular file"},
        {"another user's bench", [&] { return open().file && ::chown(path.c_str(), 12345, 12345) == 0; },
         path + " belongs to user 12345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        // Cases this user lacks the rights for, such as chown to another uid, are printed and
        // skipped rather than failed.
        if (!c.make()) {
            std::printf("%s: cannot be made by this user, not tried\n", c.name);
            continue;
        }
        // Taken before the open, so an unchanged inode shows the entry was neither removed nor
        // replaced.
        const struct stat before = status();
        powerOns = 0;
        const BenchFile::Opened opened = open();
        EXPECT_FALSE(opened.file);
        EXPECT_EQ(opened.problem, c.problem);
        // No power-on runs for a refused file.
        EXPECT_EQ(powerOns, 0);
        EXPECT_EQ(status().st_ino, before.st_ino) << "left where it is";
    }
}

// A typo in the variable must not wipe a file: only a bench of ours, of any version, is ever replaced.
TEST_F(BenchFileTest, AFileThatIsNoBenchIsRefusedAndLeftAsItWas)
{
    // A valid bench's bytes, used to build a file that differs from it only in its first byte.
    const std::string bench = [this] {
        const bool made = open().file != nullptr;
        EXPECT_TRUE(made);
        return readFile(path);
    }();
    // The contents range from a bench differing in its first byte to a file shorter than the
    // magic, so refusal must not rely on the whole magic being readable.
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"a CSV record", "utc,count,ticks,module_s,pc_s,offset_ms,note\n2026-12-17T10:00:00.000Z,1,1,0.00001,0,0,\n"},
        {"a program", readFile(SIM_BENCH_PEER)},
        {"a bench with another magic", "X" + bench.substr(1)},
        {"a file shorter than the magic", "QX5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        // Mode 0644 would get a real bench made anew, so refusal here must come from the missing
        // magic, and the mode must stay as it was.
        writeFile(path, c.content);
        ::chmod(path.c_str(), 0644);
        const struct stat before = status();
        powerOns = 0;
        const BenchFile::Opened opened = open();
        EXPECT_FALSE(opened.file);
        EXPECT_EQ(opened.problem, path + " is not a simulated bench and is left as it is");
        EXPECT_EQ(powerOns, 0);
        // Contents, inode and mode are all unchanged, so the file was neither rewritten nor
        // replaced.
        EXPECT_EQ(readFile(path), c.content);
        EXPECT_EQ(status().st_ino, before.st_ino);
        EXPECT_EQ(status().st_mode, before.st_mode);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "nothing left beside it";
    }
}

TEST_F(BenchFileTest, AFolderThatIsNotThereIsSaid)
{
    // The parent folder does not exist, so nothing can be made; the problem names the path and the
    // system's error.
    const BenchFile::Opened opened = BenchFile::open(dir.file("none/bench"), powerOn);
    EXPECT_FALSE(opened.file);
    EXPECT_EQ(opened.problem, "cannot make a bench beside " + dir.file("none/bench") + ": No such file or directory");
}

} // namespace
