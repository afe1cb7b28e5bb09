// Loading and saving the two settings, and saves that fail without harming the file.
#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "app/Settings.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    TempDir dir; // first: the members below use it
    std::string path = settingsFilePath(dir.directory());

    // Writes a file whose [Setup] holds only Address and returns what loadSettings made of it. The
    // port read alongside is thrown away.
    std::uint8_t addressFrom(const std::string& value)
    {
        writeFile(path, "[Setup]\nAddress=" + value + "\n");
        std::string port;
        std::uint8_t address = 0;
        // The address starts at 0, so the rows below that expect 132 show that loadSettings writes
        // the default itself rather than leaving the argument alone.
        loadSettings(path, port, address);
        return address;
    }

    // The save's error text, or "" when it succeeded.
    static std::string saveError(const std::string& at, const std::string& port, std::uint8_t address)
    {
        // Only std::runtime_error is turned into text; any other exception leaves the helper and
        // fails the test.
        try {
            saveSettings(at, port, address);
            return "";
        } catch (const std::runtime_error& error) {
            return error.what();
        }
    }

};

// Runs the save as the unprivileged user "nobody", where root would pass every permission check.
std::string saveErrorAsNobody(const std::string& path)
{
    // After fork the child's variables are its own, so the error text comes back through this
    // pipe.
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The text starts as a failure, so a failed setgid or setuid never reads as a successful
        // save. The group is dropped first because an unprivileged process can no longer change
        // its group.
        std::string result = "dropped no privileges";
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            try {
                saveSettings(path, "LPT2", 4);
                result = "";
            } catch (const std::runtime_error& error) {
                result = error.what();
            }
        }
        (void)!::write(channel[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[512];
    // Reads until end of file, which comes only when the child exits, because the parent has
    // already closed its own write end.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return result;
}

} // namespace

TEST_F(SettingsTest, AddressValuesAsRead)
{
    struct Case {
        const char* value;
        int address;
    };
    // The low eight bits of the number are kept: "300" gives 44, "-1" and "$1FF" give 255, and
    // "-2147483648" gives 0. Text that is not a whole number, or a number beyond the int range
    // such as "2147483648" or "$100000000", gives the default 132.
    const Case cases[] = {
        {"132", 132}, {"0x10", 16}, {"0X10", 16}, {"$10", 16}, {"x10", 16}, {"X10", 16}, {"$1f", 31},
        {"+7", 7}, {"007", 7}, {"300", 44}, {"-1", 255}, {"$FF", 255}, {"$1FF", 255}, {"$FFFFFFFF", 255},
        {"-2147483648", 0}, {"", 132}, {"0x", 132}, {"$", 132}, {"-$10", 132}, {"+ 7", 132},
        {"12abc", 132}, {"2147483648", 132}, {"$100000000", 132}, {"\"  42\"", 42}, {"\"42 \"", 132},
    };
    for (const Case& c : cases)
        EXPECT_EQ(addressFrom(c.value), c.address) << '"' << c.value << '"';
}

TEST_F(SettingsTest, NoFileGivesTheDefaultsAndASaveCreatesIt)
{
    std::string port;
    std::uint8_t address = 0;
    loadSettings(path, port, address);
    EXPECT_EQ(port, "");
    EXPECT_EQ(address, 132);
    saveSettings(path, port, address);
    // A new file gets LF line endings, while a file that already has CRLF keeps them, as the
    // read-only test shows.
    EXPECT_EQ(readFile(path), "[Setup]\nPort=\nAddress=132\n");
}

TEST_F(SettingsTest, FirstSaveCreatesTheMissingFoldersPrivate)
{
    const std::string nested = dir.file("config/qx580/qx580.ini");
    EXPECT_EQ(saveError(nested, "LPT2", 4), "");
    EXPECT_EQ(readFile(nested), "[Setup]\nPort=LPT2\nAddress=4\n");
    // Each folder the save had to create must be owner-only, rwx for the owner and nothing for
    // anyone else.
    for (const char* folder : {"config", "config/qx580"})
        EXPECT_EQ(std::filesystem::status(dir.file(folder)).permissions(), std::filesystem::perms::owner_all) << folder;
}

TEST_F(SettingsTest, FolderThatCannotBeMadeGivesTheWriteError)
{
    // A regular file named config blocks the folder. The error names the settings file rather than
    // the folder, and the blocking file is left as it was.
    writeFile(dir.file("config"), "a file where the folder should be");
    const std::string nested = dir.file("config/qx580/qx580.ini");
    EXPECT_EQ(saveError(nested, "LPT2", 4), "Unable to write to " + nested);
    EXPECT_EQ(readFile(dir.file("config")), "a file where the folder should be");
}

TEST_F(SettingsTest, PortIsKeptAsLoadedAndLongOnesAreCut)
{
    // Case and an inner space survive loading and saving unchanged, and the [Other] section before
    // [Setup] is kept.
    for (const std::string& value : {std::string("LPT2"), std::string("lpt2"), std::string("LPT 2")}) {
        writeFile(path, "[Other]\nKeep=1\n[Setup]\nPort=" + value + "\nAddress=4\n");
        std::string port = "before";
        std::uint8_t address = 0;
        loadSettings(path, port, address);
        EXPECT_EQ(port, value);
        saveSettings(path, port, address);
        EXPECT_EQ(readFile(path), "[Other]\nKeep=1\n[Setup]\nPort=" + value + "\nAddress=4\n");
    }
    writeFile(path, "[Setup]\nPort=" + std::string(3000, 'L') + "\n");
    std::string port;
    std::uint8_t address = 0;
    loadSettings(path, port, address);
    // A 3000-character port is cut to 2047 characters when loaded.
    EXPECT_EQ(port.size(), 2047u);
}

TEST_F(SettingsTest, SavedAddressHasNoSignOrLeadingZeros)
{
    saveSettings(path, "LPT1", 0);
    EXPECT_EQ(readFile(path), "[Setup]\nPort=LPT1\nAddress=0\n");
    saveSettings(path, "LPT1", 4);
    EXPECT_EQ(readFile(path), "[Setup]\nPort=LPT1\nAddress=4\n");
}

TEST_F(SettingsTest, ReadOnlyFileFailsAlsoForRootAndLeavesTheFile)
{
    const std::string old = "[Setup]\r\nPort=LPT1\r\nAddress=132\r\n";
    writeFile(path, old);
    ::chmod(path.c_str(), 0444);
    // The same error is expected whether or not the test runs as root, whom the kernel would let
    // write a 0444 file.
    EXPECT_EQ(saveError(path, "LPT2", 4), "Unable to write to " + path);
    EXPECT_EQ(readFile(path), old);
    ::chmod(path.c_str(), 0644);
    EXPECT_EQ(saveError(path, "LPT2", 4), "");
    EXPECT_EQ(readFile(path), "[Setup]\r\nPort=LPT2\r\nAddress=4\r\n");
}

TEST_F(SettingsTest, PathThatIsADirectoryFails)
{
    std::filesystem::create_directory(path);
    // The save fails and the directory stays. The next save to another file succeeds, so one
    // failure does not block later saves.
    EXPECT_EQ(saveError(path, "LPT1", 132), "Unable to write to " + path);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    const std::string other = dir.file("writable.ini");
    EXPECT_EQ(saveError(other, "LPT1", 132), "");
}

TEST_F(SettingsTest, DirectoryWithoutWritePermission)
{
    // as nobody: a root-owned directory and file without write bits for others
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    const std::string old = "[Setup]\nPort=LPT1\nAddress=132\n";
    writeFile(path, old);
    ::chmod(path.c_str(), 0644);
    // As root, the mode bits would not stop the save, so it runs in a child as nobody. Otherwise
    // the tester's own write bits are taken from both the directory and the file.
    const bool root = ::geteuid() == 0;
    const auto attempt = [&] { return root ? saveErrorAsNobody(path) : saveError(path, "LPT2", 4); };
    if (!root) { // the tester owns both: take the write bits away instead
        std::filesystem::permissions(dir.path(), std::filesystem::perms(0555));
        ::chmod(path.c_str(), 0444);
    }
    EXPECT_EQ(attempt(), "Unable to write to " + path);
    EXPECT_EQ(readFile(path), old);

    // the directory takes no new file, but the file itself may be written: written in place
    ::chmod(path.c_str(), 0666);
    EXPECT_EQ(attempt(), "");
    // The line endings stay LF like the old file's.
    EXPECT_EQ(readFile(path), "[Setup]\nPort=LPT2\nAddress=4\n");
}

TEST_F(SettingsTest, FullFileSystemFailsAndLeavesTheFile)
{
    // Mounting needs root. The 64k tmpfs is mounted over the temporary directory before the file
    // is written, so everything below lives on it.
    if (::geteuid() != 0 || ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    const std::string old = "[Setup]\nPort=LPT1\nAddress=132\n";
    writeFile(path, old);
    {
        std::ofstream filler(dir.file("filler"), std::ios::binary);
        const std::string block(4096, 'f');
        // Writes blocks of 4096 bytes until a write or flush fails, which leaves the file system
        // full.
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    // An 8192-character port needs more room than the full file system has, and the old file must
    // stay whole.
    EXPECT_EQ(saveError(path, std::string(8192, 'P'), 4), "Unable to write to " + path);
    EXPECT_EQ(readFile(path), old);
    // Removing the filler frees room, so a small save then succeeds.
    std::filesystem::remove(dir.file("filler"));
    EXPECT_EQ(saveError(path, "LPT2", 4), "");
    EXPECT_EQ(readFile(path), "[Setup]\nPort=LPT2\nAddress=4\n");
    ::umount(dir.path().c_str());
}
