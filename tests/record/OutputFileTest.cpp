// OutputFile: a regular file replaced whole through its links, or left whole; a device, a pipe and a
// socket written straight, never replaced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "TempDir.h"
#include "record/FileLock.h"
#include "record/OutputFile.h"

namespace {

namespace fs = std::filesystem;

// A character device of the test's own where it may make one (root, as in CI), else the system's.
std::string deviceNode(const TempDir& dir, const char* name, unsigned minor)
{
    // mknod of a device node needs privilege, so a failing call makes the test fall back to the
    // system's node of the same name, and the test runs either way.
    const std::string node = dir.file(name);
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0)
        return node;
    return std::string("/dev/") + name;
}

ino_t inode(const std::string& path)
{
    struct stat info {};
    // stat follows links, so a link's path gives its target's inode; 0 stands for a path that stat
    // cannot reach.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(OutputFile, ARegularFileIsReplacedWholeThroughItsLinkWithItsMode)
{
    const TempDir dir;
    const std::string target = dir.file("drift.png"), link = dir.file("link.png");
    writeFile(target, "yesterday's");
    fs::permissions(target, fs::perms(0640));
    // The link's target is relative, so it resolves against the link's own directory and reaches
    // drift.png beside it.
    fs::create_symlink("drift.png", link);
    // Taken before the write: a different inode afterwards shows the new text came in a new file
    // that took the old one's name, not a rewrite in place.
    const ino_t before = inode(target);
    const Result<> written = OutputFile::writeWhole(link, "today's");
    EXPECT_TRUE(written) << written.error();
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ(readFile(target), "today's");
    EXPECT_NE(inode(target), before) << "a new file took its place";
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    // Only drift.png and link.png may remain; a third entry would be a temporary file the write
    // did not clean up.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2) << "no file left over";
}

TEST(OutputFile, AnUncommittedReplacementLeavesTheFileWhole)
{
    const TempDir dir;
    writeFile(dir.file("run.csv"), "yesterday's");
    {
        // The file lives only in this block and is never committed, so leaving the block is what
        // must throw the replacement away.
        const auto file = OutputFile::open(dir.file("run.csv"));
        ASSERT_TRUE(file) << file.error();
        EXPECT_TRUE((*file)->replaces());
        // The byte goes to the replacement's descriptor, not to run.csv, as the unchanged text
        // checked below shows.
        ASSERT_EQ(::write((*file)->descriptor(), "x", 1), 1);
    }
    EXPECT_EQ(readFile(dir.file("run.csv")), "yesterday's");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "no file left over";
}

std::set<std::string> namesIn(const TempDir& dir)
{
    std::set<std::string> names;
    // directory_iterator never yields "." or "..", so the set holds the directory's real entries
    // only.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

// What an earlier program was killed before it could remove: new files of its own shape beside the
// path, of the user's own, regular and in no program's use. Nothing else goes, not even its look-alikes.
TEST(OutputFile, LeftoversOfItsOwnKindAreRemovedWhereAsked)
{
    const TempDir dir;
    writeFile(dir.file("run.csv"), "yesterday's");
    writeFile(dir.file(".run.csv.Ab3dE9"), "left by a program killed");
    // Each kept name misses the leftover's shape in one way: a five- or seven-character suffix, a
    // '-' in it, another base name, or a right-shaped name that is a link, a directory or a locked
    // file.
    const std::set<std::string> kept = {"run.csv", ".run.csv.Ab3dE", ".run.csv.Ab3dE9x", ".run.csv.Ab-dE9",
                                        ".runXcsv.Ab3dE9", ".other.csv.Ab3dE9", ".run.csv.link01", ".run.csv.inUse1",
                                        ".run.csv.folder"};
    // run.csv already exists, and link01 and folder are made below as a link and a directory, so
    // only the other names get regular files here.
    for (const std::string& name : kept)
        if (name != "run.csv" && name != ".run.csv.link01" && name != ".run.csv.folder")
            writeFile(dir.file(name), "another's");
    // A right-shaped name that is only a link, pointing at the leftover itself, must survive even
    // when its target goes.
    fs::create_symlink(".run.csv.Ab3dE9", dir.file(".run.csv.link01"));
    fs::create_directory(dir.file(".run.csv.folder"));
    // one that a running program writes, which it holds locked
    const int inUse = ::open(dir.file(".run.csv.inUse1").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_TRUE(lockWholeFile(inUse));
    std::set<std::string> all = kept;
    all.insert(".run.csv.Ab3dE9");
    // Keep runs first, so it still sees the leftover; each pass's file is destroyed uncommitted at
    // the end of the iteration, so the next pass starts from the same directory.
    for (const auto leftovers : {OutputFile::Leftovers::Keep, OutputFile::Leftovers::Remove}) {
        const auto file = OutputFile::open(dir.file("run.csv"), leftovers);
        ASSERT_TRUE(file) << file.error();
        std::set<std::string> beside = namesIn(dir);
        for (const std::string& name : leftovers == OutputFile::Leftovers::Keep ? all : kept)
            EXPECT_EQ(beside.erase(name), 1u) << name;
        // With every expected name erased, the single name left is the replacement file this open
        // made.
        ASSERT_EQ(beside.size(), 1u) << "its own new file, and nothing else gone";
        const int other = ::open(dir.file(*beside.begin()).c_str(), O_WRONLY | O_CLOEXEC);
        // A second descriptor cannot take the lock, which shows the open locked its own file from
        // the moment it was made.
        EXPECT_FALSE(lockWholeFile(other)) << "its own, locked from the start";
        ::close(other);
    }
    // Both passes' replacement files are gone, as is the leftover removed by the Remove pass;
    // every look-alike remains.
    EXPECT_EQ(namesIn(dir), kept);
    ::close(inUse);
    if (::geteuid() == 0) { // another user's file of the shape, where the test may make one
        writeFile(dir.file(".run.csv.Other1"), "another user's");
        // chown to another owner needs root; any uid other than the test's own will do.
        ASSERT_EQ(::chown(dir.file(".run.csv.Other1").c_str(), 12345, 12345), 0);
        const auto file = OutputFile::open(dir.file("run.csv"), OutputFile::Leftovers::Remove);
        EXPECT_TRUE(file) << file.error();
        // Right in shape and not in use, but not the user's own, so Remove leaves it.
        EXPECT_TRUE(fs::exists(dir.file(".run.csv.Other1")));
    }
}

TEST(OutputFile, DevicesPipesAndSocketsAreWrittenStraightAndStay)
{
    const TempDir dir;
    const std::string null = deviceNode(dir, "null", 3), full = deviceNode(dir, "full", 7);
    fs::create_symlink(full, dir.file("full.png"));
    const Result<> toNull = OutputFile::writeWhole(null, "image");
    EXPECT_TRUE(toNull) << toNull.error();
    // The error names the path as given, the link, not the device it leads to.
    EXPECT_EQ(OutputFile::writeWhole(dir.file("full.png"), "image").error(),
              "cannot write " + dir.file("full.png") + ": No space left on device");
    EXPECT_TRUE(fs::is_character_file(null));
    EXPECT_TRUE(fs::is_character_file(full));
    // Writing straight through the link leaves it a link; no regular file takes its place.
    EXPECT_TRUE(fs::is_symlink(dir.file("full.png")));

    const std::string socketPath = dir.file("socket.png");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most one byte short of sun_path is copied, so the zeroed last byte of the cleared address
    // ends the path.
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    // bind alone creates the socket file at the path; no listen is needed for it to exist.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // open on a Unix socket fails with ENXIO, and the failure comes back as the error text rather
    // than a replacement file.
    EXPECT_EQ(OutputFile::writeWhole(socketPath, "image").error(),
              "cannot write " + socketPath + ": No such device or address");
    EXPECT_TRUE(fs::is_socket(socketPath));
    ::close(listener);
}

} // namespace
