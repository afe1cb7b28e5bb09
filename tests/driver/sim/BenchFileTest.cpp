// The bench file: made whole where there is none and shared by the next program, made anew in place of
// a file of another version, size or mode, and refused when it is no regular file of this user's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "TempDir.h"
#include "driver/sim/BenchFile.h"

namespace {

class BenchFileTest : public ::testing::Test {
protected:
    BenchFile::Opened open() { return BenchFile::open(path, powerOn); }

    struct stat status() const
    {
        struct stat status {};
        ::lstat(path.c_str(), &status);
        return status;
    }

    TempDir dir;
    const std::string path = dir.file("bench");
    int powerOns = 0;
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

TEST_F(BenchFileTest, AFileOfAnotherVersionSizeOrModeIsMadeAnew)
{
    const auto patch = [this](auto change) {
        BenchFile::Opened opened = open();
        change(opened.file->layout());
    };
    const struct {
        const char* name;
        std::function<void()> spoil;
        std::string was;
    } cases[] = {
        {"another version", [&] { patch([](BenchLayout& layout) { layout.version = BenchFile::Version + 1; }); },
         "of version " + std::to_string(BenchFile::Version + 1) + ", not " + std::to_string(BenchFile::Version)},
        {"a shorter one", [&] { ::truncate(path.c_str(), 100); },
         "of another size (100 bytes, not " + std::to_string(sizeof(BenchLayout)) + ")"},
        {"an empty one", [&] { ::truncate(path.c_str(), 0); },
         "of another size (0 bytes, not " + std::to_string(sizeof(BenchLayout)) + ")"},
        {"no bench at all", [&] { patch([](BenchLayout& layout) { layout.magic[0] = 'X'; }); }, "not a bench"},
        {"a size in the header that is not this one's", [&] { patch([](BenchLayout& layout) { layout.size = 16; }); },
         "of another size"},
        {"readable by others", [&] { ::chmod(path.c_str(), 0644); }, "of mode 0644, not 0600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        const bool made = open().file != nullptr;
        EXPECT_TRUE(made) << "a bench to spoil";
        if (!made)
            continue;
        c.spoil();
        powerOns = 0;
        const BenchFile::Opened opened = open();
        EXPECT_TRUE(opened.file) << opened.problem;
        if (!opened.file)
            continue;
        EXPECT_EQ(opened.note, path + " was " + c.was + "; a new bench is made there");
        EXPECT_EQ(powerOns, 1);
        EXPECT_EQ(opened.file->layout().version, BenchFile::Version);
        EXPECT_EQ(status().st_mode & 07777, 0600u);
        EXPECT_EQ(open().note, "") << "and is kept from then on";
    }
}

TEST_F(BenchFileTest, AFileThatIsNoRegularFileOfThisUsersIsRefusedAndLeftAlone)
{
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
        if (!c.make()) {
            std::printf("%s: cannot be made by this user, not tried\n", c.name);
            continue;
        }
        const struct stat before = status();
        powerOns = 0;
        const BenchFile::Opened opened = open();
        EXPECT_FALSE(opened.file);
        EXPECT_EQ(opened.problem, c.problem);
        EXPECT_EQ(powerOns, 0);
        EXPECT_EQ(status().st_ino, before.st_ino) << "left where it is";
    }
}

TEST_F(BenchFileTest, AFolderThatIsNotThereIsSaid)
{
    const BenchFile::Opened opened = BenchFile::open(dir.file("none/bench"), powerOn);
    EXPECT_FALSE(opened.file);
    EXPECT_EQ(opened.problem, "cannot make a bench beside " + dir.file("none/bench") + ": No such file or directory");
}

} // namespace
