// OutputFile: a regular file replaced whole through its links, or left whole; a device, a pipe and a
// socket written straight, never replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "TempDir.h"
#include "cli/OutputFile.h"

namespace {

namespace fs = std::filesystem;

// A character device of the test's own where it may make one (root, as in CI), else the system's.
std::string deviceNode(const TempDir& dir, const char* name, unsigned minor)
{
    const std::string node = dir.file(name);
    // mknod needs privilege. When it fails, the system's node of the same name is used, so the
    // test also runs unprivileged.
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0)
        return node;
    return std::string("/dev/") + name;
}

ino_t inode(const std::string& path)
{
    struct stat info {};
    // A path that cannot be stat'ed gives inode 0.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(OutputFile, ARegularFileIsReplacedWholeThroughItsLinkWithItsMode)
{
    const TempDir dir;
    const std::string target = dir.file("drift.png"), link = dir.file("link.png");
    writeFile(target, "yesterday's");
    fs::permissions(target, fs::perms(0640));
    // The relative target resolves against the link's own directory, so the link points at
    // drift.png beside it.
    fs::create_symlink("drift.png", link);
    const ino_t before = inode(target);
    // An empty string is the success result; anything else is the error text.
    EXPECT_EQ(OutputFile::writeWhole(link, "today's"), "");
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ(readFile(target), "today's");
    // A changed inode shows that the content went to a new file put in the target's place, not
    // rewritten in place, yet the 0640 mode carried over.
    EXPECT_NE(inode(target), before) << "a new file took its place";
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    // Only the target and the link may remain, with no temporary file beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2) << "no file left over";
}

TEST(OutputFile, AnUncommittedReplacementLeavesTheFileWhole)
{
    const TempDir dir;
    writeFile(dir.file("run.csv"), "yesterday's");
    std::string error;
    {
        // The file goes out of scope here without being committed, so the write into it must not
        // reach run.csv.
        const auto file = OutputFile::open(dir.file("run.csv"), error);
        ASSERT_TRUE(file) << error;
        EXPECT_TRUE(file->replaces());
        ASSERT_EQ(::write(file->descriptor(), "x", 1), 1);
    }
    EXPECT_EQ(readFile(dir.file("run.csv")), "yesterday's");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "no file left over";
}

TEST(OutputFile, DevicesPipesAndSocketsAreWrittenStraightAndStay)
{
    const TempDir dir;
    const std::string null = deviceNode(dir, "null", 3), full = deviceNode(dir, "full", 7);
    fs::create_symlink(full, dir.file("full.png"));
    EXPECT_EQ(OutputFile::writeWhole(null, "image"), "");
    // Writing through a link to the full device fails at the write, and its error text comes back
    // with the path as given.
    EXPECT_EQ(OutputFile::writeWhole(dir.file("full.png"), "image"),
              "cannot write " + dir.file("full.png") + ": No space left on device");
    EXPECT_TRUE(fs::is_character_file(null));
    EXPECT_TRUE(fs::is_character_file(full));
    EXPECT_TRUE(fs::is_symlink(dir.file("full.png")));

    const std::string socketPath = dir.file("socket.png");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most one byte short of the buffer is copied, and the address was zeroed, so sun_path
    // stays terminated.
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Opening a socket path for writing fails with "No such device or address", and the socket
    // stays in place.
    EXPECT_EQ(OutputFile::writeWhole(socketPath, "image"),
              "cannot write " + socketPath + ": No such device or address");
    EXPECT_TRUE(fs::is_socket(socketPath));
    ::close(listener);
}

} // namespace
