// Loading and saving the two settings, and saves that fail without harming the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <optional>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "settings/Settings.h"
#include "settings/SettingsWriteError.h"

namespace {

// Each test gets its own temporary directory, and `path` names the settings file inside it; the
// tests of a missing file rely on that file being absent when the test starts.
class SettingsTest : public ::testing::Test {
protected:
    TempDir dir; // first: the members below use it
    // The file's name is qx580.ini, the one name the lock test expects to find in the directory
    // after a save.
    std::string path = settingsFilePath(dir.directory());

    std::uint8_t addressFrom(const std::string& value)
    {
        // The value goes in verbatim after "Address=", with LF line ends and no Port key; the
        // cases expect 132 for text the loader does not take, so 132 marks a rejected value.
        writeFile(path, "[Setup]\nAddress=" + value + "\n");
        std::string port;
        std::uint8_t address = 0;
        loadSettings(path, port, address);
        return address;
    }

public:
    // The save's error text, or "" when it succeeded.
    static std::string saveError(const std::string& at, const std::string& port, std::uint8_t address)
    {
        // Only std::runtime_error is turned into text, and any other exception passes through to
        // the test; "" stands for success, so an expected "" fails on any write error.
        try {
            saveSettings(at, port, address);
            return "";
        } catch (const std::runtime_error& error) {
            return error.what();
        }
    }

};

// Runs `body` as the unprivileged user "nobody" (with the supplementary `groups`) where the test runs as
// root, who would pass every permission check; else in the test's own process. Gives what `body` gives.
std::string asUnprivileged(const std::function<std::string()>& body, const std::vector<gid_t>& groups = {})
{
    // An unprivileged tester already meets every permission check, so no child process is needed.
    if (::geteuid() != 0)
        return body();
    // The pipe carries the child's result string back, because the child's memory is not the
    // parent's.
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string result = "dropped no privileges";
        // Groups go first, then the group ID, then the user ID, because once the user ID is no
        // longer root the other two calls would be refused. If any drop fails, the body is not
        // run, and the fixed text makes the comparison fail instead of passing as root. The child
        // leaves with _exit, so no test-framework teardown or stdio flushing runs a second time.
        if (::setgroups(groups.size(), groups.data()) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)
            result = body();
        (void)!::write(channel[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    // The parent has already closed its write end, so read returns 0 once the child exits and the
    // loop ends; the result may arrive in several chunks of up to 512 bytes.
    std::string result;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return result;
}

std::string saveErrorAsUnprivileged(const std::string& path, const std::vector<gid_t>& groups = {})
{
    // Port LPT2 and address 4 are the values that the callers' tests expect in the rewritten file.
    return asUnprivileged([&] { return SettingsTest::saveError(path, "LPT2", 4); }, groups);
}

// exitCode is -1 when the saver did not exit normally; errors holds everything the saver wrote to
// standard error.
struct SaverRun {
    int exitCode;
    std::string errors;
};

// One save by the saver program, with `environment` added to its own (the preloaded fault shim reads it).
SaverRun runSaver(const std::string& path, const std::vector<std::pair<std::string, std::string>>& environment)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {-1, "no pipe"};
    // The child's standard error goes into the pipe, and the variables are set only in the child,
    // so the test process keeps its own environment; if execl fails, the child exits with 127.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(channel[1], STDERR_FILENO);
        ::close(channel[0]);
        // The saver gets the path and "1" "1"; the lock test expects the file it writes to hold
        // Port=P1 and Address=1.
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::setenv("LD_PRELOAD", FAULT_SHIM, 1);
        // the sanitizer runtime of the asan build would refuse a library loaded before it
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", ((asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0").c_str(), 1);
        ::execl(SETTINGS_SAVER, SETTINGS_SAVER, path.c_str(), "1", "1", nullptr);
        ::_exit(127);
    }
    ::close(channel[1]);
    SaverRun run{-1, ""};
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        run.errors.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A saver killed by a signal reports -1, which no test expects.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Each UTF-16 code unit becomes two bytes in the chosen order. For example, u'ä' (0x00E4) gives
// "\xE4\x00" little-endian and "\x00\xE4" big-endian. A character outside the basic plane comes as
// two surrogate units and so becomes four bytes.
std::string utf16(const std::u16string& text, bool bigEndian)
{
    std::string bytes;
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

} // namespace

TEST_F(SettingsTest, AddressValuesAsRead)
{
    struct Case {
        const char* value;
        int address;
    };
    // Values wrap to a byte: "300" gives 300 − 256 = 44, "-1" and "$1FF" give 255, and
    // "-2147483648" gives 0. Hex takes up to 32 bits ("$FFFFFFFF" gives 255), but decimal stops
    // below 2147483648, so that value and "$100000000" fall back to 132. Empty, signed-hex, spaced
    // and trailing-text values fall back to 132 as well. Inside quotes, leading blanks are dropped
    // but a trailing blank rejects the value.
    const Case cases[] = {
        {"132", 132}, {"0x10", 16}, {"0X10", 16}, {"$10", 16}, {"x10", 16}, {"X10", 16}, {"$1f", 31},
        {"+7", 7}, {"007", 7}, {"300", 44}, {"-1", 255}, {"$FF", 255}, {"$1FF", 255}, {"$FFFFFFFF", 255},
        {"-2147483648", 0}, {"", 132}, {"0x", 132}, {"$", 132}, {"-$10", 132}, {"+ 7", 132},
        {"12abc", 132}, {"2147483648", 132}, {"$100000000", 132}, {"\"  42\"", 42}, {"\"42 \"", 132},
        {"' 7'", 7}, {"\v7\f", 7},
    };
    // The quoted value is streamed after a mismatch so the failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(addressFrom(c.value), c.address) << '"' << c.value << '"';
}

TEST_F(SettingsTest, NoFileGivesTheDefaultsAndASaveCreatesIt)
{
    std::string port;
    std::uint8_t address = 0;
    // With no file, the port keeps its empty starting value and the address takes the default 132.
    loadSettings(path, port, address);
    EXPECT_EQ(port, "");
    EXPECT_EQ(address, 132);
    saveSettings(path, port, address);
    // A file that the save creates gets CRLF line ends.
    EXPECT_EQ(readFile(path), "[Setup]\r\nPort=\r\nAddress=132\r\n");
}

TEST_F(SettingsTest, FirstSaveCreatesTheMissingFoldersPrivate)
{
    // Neither folder exists yet, so the save has to create both levels.
    const std::string nested = dir.file("config/qx580/qx580.ini");
    EXPECT_EQ(saveError(nested, "LPT2", 4), "");
    EXPECT_EQ(readFile(nested), "[Setup]\r\nPort=LPT2\r\nAddress=4\r\n");
    // Both new folders must come out with mode 0700: read, write and search for the owner only.
    for (const char* folder : {"config", "config/qx580"})
        EXPECT_EQ(std::filesystem::status(dir.file(folder)).permissions(), std::filesystem::perms::owner_all) << folder;
}

TEST_F(SettingsTest, FolderThatCannotBeMadeGivesTheWriteError)
{
    // A regular file stands where the first folder must go, so creating the folders fails.
    writeFile(dir.file("config"), "a file where the folder should be");
    const std::string nested = dir.file("config/qx580/qx580.ini");
    EXPECT_EQ(saveError(nested, "LPT2", 4), "Unable to write to " + nested);
    // The blocking file keeps its content.
    EXPECT_EQ(readFile(dir.file("config")), "a file where the folder should be");
}

TEST_F(SettingsTest, PortIsKeptAsLoadedAndLongOnesAreCut)
{
    // Lower case and an inner blank survive loading. Since the file is LF-terminated and has
    // another section first, saving the same values rewrites it byte for byte.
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
    // A 3000-byte value loads cut to 2047 bytes.
    EXPECT_EQ(port.size(), 2047u);
}

TEST_F(SettingsTest, SavedAddressHasNoSignOrLeadingZeros)
{
    saveSettings(path, "LPT1", 0);
    // Zero is written as "0", not as an empty value.
    EXPECT_EQ(readFile(path), "[Setup]\r\nPort=LPT1\r\nAddress=0\r\n");
    saveSettings(path, "LPT1", 4);
    EXPECT_EQ(readFile(path), "[Setup]\r\nPort=LPT1\r\nAddress=4\r\n");
}

TEST_F(SettingsTest, ReadOnlyFileFailsAlsoForRootAndLeavesTheFile)
{
    const std::string old = "[Setup]\r\nPort=LPT1\r\nAddress=132\r\n";
    writeFile(path, old);
    ::chmod(path.c_str(), 0444);
    // The expected failure is the same whether the test runs as root or not, and the old content
    // must survive it.
    EXPECT_EQ(saveError(path, "LPT2", 4), "Unable to write to " + path);
    EXPECT_EQ(readFile(path), old);
    ::chmod(path.c_str(), 0644);
    // Once the write bit is back, the same save succeeds and writes the new values.
    EXPECT_EQ(saveError(path, "LPT2", 4), "");
    EXPECT_EQ(readFile(path), "[Setup]\r\nPort=LPT2\r\nAddress=4\r\n");
}

TEST_F(SettingsTest, PathThatIsADirectoryFails)
{
    std::filesystem::create_directory(path);
    // The failing save must leave the directory in place, and another file in the same folder
    // still saves.
    EXPECT_EQ(saveError(path, "LPT1", 132), "Unable to write to " + path);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    const std::string other = dir.file("writable.ini");
    EXPECT_EQ(saveError(other, "LPT1", 132), "");
}

TEST_F(SettingsTest, DirectoryWithoutWritePermission)
{
    // as nobody: a root-owned directory and file without write bits for others
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    // LF line ends here let the in-place write below be checked for keeping them.
    const std::string old = "[Setup]\nPort=LPT1\nAddress=132\n";
    writeFile(path, old);
    ::chmod(path.c_str(), 0644);
    const bool root = ::geteuid() == 0;
    // As root, the attempt runs as the unprivileged user; otherwise it runs in this process.
    const auto attempt = [&] { return saveErrorAsUnprivileged(path); };
    if (!root) { // the tester owns both: take the write bits away instead
        std::filesystem::permissions(dir.path(), std::filesystem::perms(0555));
        ::chmod(path.c_str(), 0444);
    }
    // Neither a new file in the folder nor the file itself can be written, so the save fails and
    // leaves the file untouched.
    EXPECT_EQ(attempt(), "Unable to write to " + path);
    EXPECT_EQ(readFile(path), old);

    // the directory takes no new file, but the file itself may be written: written in place
    ::chmod(path.c_str(), 0666);
    EXPECT_EQ(attempt(), "");
    // The rewrite keeps the LF line ends of the old content.
    EXPECT_EQ(readFile(path), "[Setup]\nPort=LPT2\nAddress=4\n");
}

TEST_F(SettingsTest, FullFileSystemFailsAndLeavesTheFile)
{
    // Mounting needs root; the 64 KiB tmpfs covers the temporary directory, so everything the test
    // writes lands on it.
    if (::geteuid() != 0 || ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    const std::string old = "[Setup]\nPort=LPT1\nAddress=132\n";
    writeFile(path, old);
    {
        std::ofstream filler(dir.file("filler"), std::ios::binary);
        const std::string block(4096, 'f');
        // The loop stops at the first write or flush that fails, which leaves the file system
        // full.
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    // An 8192-byte port cannot fit on the full file system.
    EXPECT_EQ(saveError(path, std::string(8192, 'P'), 4), "Unable to write to " + path);
    EXPECT_EQ(readFile(path), old);
    // Freeing the filler's space lets the same save succeed.
    std::filesystem::remove(dir.file("filler"));
    EXPECT_EQ(saveError(path, "LPT2", 4), "");
    EXPECT_EQ(readFile(path), "[Setup]\nPort=LPT2\nAddress=4\n");
    ::umount(dir.path().c_str());
}

TEST_F(SettingsTest, ReadErrorDuringASaveFailsAndLeavesTheFile)
{
    // The notes section makes the file large enough that a read fault after 8192 bytes strikes
    // partway through the save's reading of it.
    std::string old = "[Setup]\r\nPort=LPT1\r\nAddress=132\r\n[Notes]\r\n";
    for (int i = 0; old.size() < 142808; ++i)
        old += "note" + std::to_string(i) + "=" + std::string(40, 'n') + "\r\n";
    writeFile(path, old);
    // These settings tell the fault shim which file to fail reads on and after how many bytes.
    const SaverRun run = runSaver(path, {{"QX_FAULT_READ_PATH", path}, {"QX_FAULT_READ_AFTER", "8192"}});
    EXPECT_EQ(run.exitCode, 1);
    // The saver reports the failure as one line on standard error and exits with 1.
    EXPECT_EQ(run.errors, "Unable to write to " + path + "\n");
    EXPECT_EQ(readFile(path), old);
}

TEST_F(SettingsTest, SaveLeavesTheUmaskAloneAndANewFileFollowsIt)
{
    // The umask is set here, before the fork, so the saver inherits 027; the shim setting makes
    // the saver exit with 86 if the save calls umask.
    const mode_t before = ::umask(027);
    const SaverRun run = runSaver(path, {{"QX_FAULT_NO_UMASK", "1"}});
    ::umask(before);
    EXPECT_EQ(run.exitCode, 0) << "86 means the save called umask; " << run.errors;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // A new file gets 0666 masked by the umask: 0666 & ~027 = 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(SettingsTest, FileSystemWithoutLocksSavesAndLeavesNoTempFile)
{
    // The save must work without locking both when it rewrites a file and when it creates one.
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "existing file" : "new file");
        std::filesystem::remove(path);
        if (existing)
            writeFile(path, "[Setup]\nPort=LPT1\nAddress=4\n");
        const SaverRun run = runSaver(path, {{"QX_FAULT_NO_LOCKS", "1"}});
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        // An existing LF file keeps LF, while a new one gets CRLF.
        EXPECT_EQ(readFile(path), existing ? "[Setup]\nPort=P1\nAddress=1\n" : "[Setup]\r\nPort=P1\r\nAddress=1\r\n");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        // Only the settings file may be left in the directory, so no temporary or lock file
        // survives the save.
        EXPECT_EQ(names, std::vector<std::string>{"qx580.ini"});
    }
}

// A bare key gives the default: for "Port" the name held before loading, and 132 for "Address".
TEST_F(SettingsTest, BareKeysLoadAsMissingOnes)
{
    // Both keys appear without '=' and so count as absent.
    writeFile(path, "[Setup]\r\nPort\r\nAddress\r\n");
    for (const char* before : {"", "LPT2"}) {
        std::string port = before;
        std::uint8_t address = 0;
        loadSettings(path, port, address);
        // The port keeps whatever it held before loading, whether empty or not.
        EXPECT_EQ(port, before);
        EXPECT_EQ(address, 132);
    }
}

TEST_F(SettingsTest, OtherLineEndsAndEncodingsLoadAndKeepTheirForm)
{
    struct Case {
        const char* name;
        std::string before;
        std::string port;
        int address;
        std::string after; // once LPT2 and 7 are saved
    };
    // Where the Setup section ends with a lone CR, the keys the save adds use CR as well. A UTF-16
    // big-endian value loads as UTF-8 ("Z\xC3\xA4hler" for "Zähler"). A UTF-16 file without the
    // section gets it appended in UTF-16, with CRLF after the comment.
    const Case cases[] = {
        {"lone CR after the section's last line", "[Setup]\r\nAddress=4\r", "", 4,
         "[Setup]\r\nAddress=7\rPort=LPT2\r"},
        {"lone CR after the section line", "[Setup]\r", "", 132, "[Setup]\rPort=LPT2\rAddress=7\r"},
        {"CR-only file", "; mine\r[Setup]\rPort=LPT1\rAddress=4\r[X]\ra=1\r", "LPT1", 4,
         "; mine\r[Setup]\rPort=LPT2\rAddress=7\r[X]\ra=1\r"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF[Setup]\r\nPort=LPT1\r\nAddress=4\r\n", "LPT1", 4,
         "\xEF\xBB\xBF[Setup]\r\nPort=LPT2\r\nAddress=7\r\n"},
        {"UTF-16 little-endian", utf16(u"\uFEFF; Zähler 😀\r\n[Setup]\r\nPort=LPT1\r\nAddress=4\r\n", false), "LPT1",
         4, utf16(u"\uFEFF; Zähler 😀\r\n[Setup]\r\nPort=LPT2\r\nAddress=7\r\n", false)},
        {"UTF-16 big-endian with a value beyond ASCII", utf16(u"\uFEFF[Setup]\r\nPort=Zähler\r\n", true),
         "Z\xC3\xA4hler", 132, utf16(u"\uFEFF[Setup]\r\nPort=LPT2\r\nAddress=7\r\n", true)},
        {"UTF-16 without the section", utf16(u"\uFEFF; only a comment", false), "", 132,
         utf16(u"\uFEFF; only a comment\r\n[Setup]\r\nPort=LPT2\r\nAddress=7\r\n", false)},
    };
    for (const Case& c : cases) {
        writeFile(path, c.before);
        std::string port;
        std::uint8_t address = 0;
        // Each case loads the file, then saves LPT2 and 7 over the same file.
        loadSettings(path, port, address);
        EXPECT_EQ(port, c.port) << c.name;
        EXPECT_EQ(address, c.address) << c.name;
        saveSettings(path, "LPT2", 7);
        EXPECT_EQ(readFile(path), c.after) << c.name;
    }
}

// A save leaves a file that the Windows functions and Notepad read as it reads here.
TEST_F(SettingsTest, SavesAsTheWindowsFunctionsDo)
{
    std::string umlauts; // 3000 bytes, two for each character
    for (int i = 0; i < 1500; ++i)
        umlauts += "\xC3\xA4";
    // In the last case the 3000-byte value is saved whole. The load's 2047-byte cut would split
    // the 1024th ä, so the read keeps only 1023 whole characters: 2046 bytes.
    struct Case {
        const char* name;
        std::optional<std::string> before; // none: no file
        std::string port;
        std::string after;
        std::string portRead; // when the saved file is loaded again
    };
    const std::string crlf = "[Setup]\r\nPort=LPT2\r\nAddress=4\r\n";
    // "  Port " keeps its leading blanks and loses the trailing one when it takes a value, and the
    // bare Port of [X] is left as it is. Files with no line end to follow, even ones holding only
    // a byte-order mark, get CRLF.
    const Case cases[] = {
        {"bare key replaced", "[Setup]\r\nPort\r\nAddress=200\r\n", "LPT2", crlf, "LPT2"},
        {"bare key with blanks replaced, the rest kept", "; mine\n[Setup]\n  Port \nAddress=200\n[X]\nPort\n", "LPT2",
         "; mine\n[Setup]\n  Port=LPT2\nAddress=4\n[X]\nPort\n", "LPT2"},
        {"keys in another case keep their spelling", "[Setup]\r\nPORT=LPT3\r\naddress=200\r\n", "LPT2",
         "[Setup]\r\nPORT=LPT2\r\naddress=4\r\n", "LPT2"},
        {"new file in CRLF", std::nullopt, "LPT2", crlf, "LPT2"},
        {"empty file in CRLF", "", "LPT2", crlf, "LPT2"},
        {"UTF-8 mark only, in CRLF", "\xEF\xBB\xBF", "LPT2", "\xEF\xBB\xBF" + crlf, "LPT2"},
        {"UTF-16 mark only, in CRLF", utf16(u"\uFEFF", false), "LPT2", utf16(u"\uFEFF[Setup]\r\nPort=LPT2\r\nAddress=4\r\n", false),
         "LPT2"},
        {"long UTF-8 value saved whole, read cut between characters", std::nullopt, umlauts,
         "[Setup]\r\nPort=" + umlauts + "\r\nAddress=4\r\n", umlauts.substr(0, 2046)},
    };
    // The file is removed first, so the cases without content start with no file at all.
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        if (c.before)
            writeFile(path, *c.before);
        saveSettings(path, c.port, 4);
        EXPECT_EQ(readFile(path), c.after) << c.name;
        std::string port;
        std::uint8_t address = 0;
        // Loading the saved file back must give address 4 in every case.
        loadSettings(path, port, address);
        EXPECT_EQ(port, c.portRead) << c.name;
        EXPECT_EQ(address, 4) << c.name;
    }
}

TEST_F(SettingsTest, FolderThatCannotBeSyncedStillSaves)
{
    // mode 0300: files may be made and renamed in the folder, but it cannot be opened to be synced
    writeFile(path, "[Setup]\nPort=LPT1\nAddress=132\n");
    // As root, the folder and the file are handed to the user and group IDs that asUnprivileged
    // switches to, so that user owns both.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0300));
    // The save succeeds although the folder cannot be opened to sync it.
    EXPECT_EQ(saveErrorAsUnprivileged(path), "");
    EXPECT_EQ(readFile(path), "[Setup]\nPort=LPT2\nAddress=4\n");
}

TEST_F(SettingsTest, LinksAreFollowedAlsoWhenTheyDangle)
{
    struct Case {
        const char* name;
        std::string target; // as the link holds it
        std::string created;
    };
    // The dangling-chain case goes through next.ini, which the line below links to final.ini, so
    // the save creates final.ini.
    const Case cases[] = {
        {"relative", "real.ini", dir.file("real.ini")},
        {"absolute", dir.file("absolute.ini"), dir.file("absolute.ini")},
        {"to a link that dangles", "next.ini", dir.file("final.ini")},
    };
    ::symlink("final.ini", dir.file("next.ini").c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        // Each link is made fresh at the settings path; the save must write through it and leave
        // the link in place.
        EXPECT_EQ(::symlink(c.target.c_str(), path.c_str()), 0);
        EXPECT_EQ(saveError(path, "LPT2", 4), "");
        EXPECT_TRUE(std::filesystem::is_symlink(path));
        EXPECT_EQ(readFile(c.created), "[Setup]\r\nPort=LPT2\r\nAddress=4\r\n");
    }
}

TEST_F(SettingsTest, LinkLoopFailsAndStays)
{
    ::symlink("b.ini", dir.file("a.ini").c_str());
    ::symlink("a.ini", dir.file("b.ini").c_str());
    ::symlink("a.ini", path.c_str());
    std::string port = "before";
    std::uint8_t address = 0;
    // A link loop loads like a missing file: the port keeps "before" and the address is 132.
    loadSettings(path, port, address);
    EXPECT_EQ(port, "before");
    EXPECT_EQ(address, 132);
    // The save fails and all three links stay links.
    EXPECT_EQ(saveError(path, "LPT2", 4), "Unable to write to " + path);
    for (const char* name : {"qx580.ini", "a.ini", "b.ini"})
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file(name))) << name;
}

TEST_F(SettingsTest, GroupSharedFileKeepsItsOwnerWhenAnotherUserSaves)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    // Only numeric IDs are used here, so the group need not exist in the group database.
    constexpr gid_t Lab = 4242;
    ASSERT_EQ(::chown(dir.path().c_str(), 0, Lab), 0);
    // Members of the group may create and rename files in the folder and may write the file.
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0775));
    writeFile(path, "[Setup]\nPort=LPT1\nAddress=132\n");
    ASSERT_EQ(::chown(path.c_str(), 0, Lab), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    // The unprivileged user is in the group only through the supplementary list.
    EXPECT_EQ(saveErrorAsUnprivileged(path, {Lab}), "");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // A file newly made by that user would be owned by it, so uid 0 together with the unchanged
    // group and mode shows that the save kept the existing file's owner, group and mode.
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_gid, Lab);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
    EXPECT_EQ(readFile(path), "[Setup]\nPort=LPT2\nAddress=4\n");
}

// The box says only that the file cannot be written; a line on standard error says why, from this.
TEST_F(SettingsTest, WriteErrorCarriesTheReason)
{
    // `error` is the errno that the exception must carry for the setup `make` builds at the path.
    struct Case {
        const char* name;
        std::function<void()> make;
        int error;
    };
    // A FIFO at the path gives EINVAL, and the file without write bits gives EACCES also when the
    // test runs as root.
    const Case cases[] = {
        {"folder in its place", [&] { std::filesystem::create_directory(path); }, EISDIR},
        {"FIFO in its place", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }, EINVAL},
        {"no write bits, also for root",
         [&] {
             writeFile(path, "[Setup]\n");
             ::chmod(path.c_str(), 0444);
         },
         EACCES},
        {"link loop",
         [&] {
             ::symlink("loop.ini", dir.file("loop.ini").c_str());
             ::symlink("loop.ini", path.c_str());
         },
         ELOOP},
    };
    for (const Case& c : cases) {
        // remove_all is used because an earlier case may have left a folder at the path.
        std::filesystem::remove_all(path);
        c.make();
        try {
            saveSettings(path, "LPT2", 4);
            ADD_FAILURE() << c.name << ": saved";
        } catch (const SettingsWriteError& error) {
            EXPECT_EQ(std::string(error.what()), "Unable to write to " + path) << c.name;
            EXPECT_EQ(error.path(), path) << c.name;
            // On a mismatch the cause text is streamed to show what the save met.
            EXPECT_EQ(error.error(), c.error) << c.name << ": " << error.cause();
        }
    }
    writeFile(dir.file("config"), "a file where the folder should be");
    try {
        // Creating a file below a regular file must fail with the "not a directory" message as its
        // cause.
        saveSettings(dir.file("config/qx580.ini"), "LPT2", 4);
        ADD_FAILURE() << "saved below a file";
    } catch (const SettingsWriteError& error) {
        EXPECT_EQ(error.cause(), std::generic_category().message(ENOTDIR));
    }
}

TEST_F(SettingsTest, FilesThatAreNotFilesReadAsMissingAndFailToSave)
{
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    // Neither a FIFO with no writer nor /dev/zero may be loaded or overwritten.
    const Case cases[] = {
        {"FIFO without a writer", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }},
        {"link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); }},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        c.make();
        // The type is taken before loading and saving, so the check afterwards proves that neither
        // replaced what stands at the path; status follows the link, so the type compared is that
        // of /dev/zero.
        const auto type = std::filesystem::status(path).type();
        std::string port = "before";
        std::uint8_t address = 0;
        loadSettings(path, port, address);
        EXPECT_EQ(port, "before") << c.name;
        EXPECT_EQ(address, 132) << c.name;
        EXPECT_EQ(saveError(path, "LPT2", 4), "Unable to write to " + path) << c.name;
        EXPECT_EQ(std::filesystem::status(path).type(), type) << c.name;
    }
}

// qx580ctl tells the user where its port and address came from, and why a file that is there gave none.
TEST_F(SettingsTest, LoadTellsWhetherTheFileWasReadMissingOrUnreadable)
{
    using State = FileStatus::State;
    struct Case {
        const char* name;
        std::function<void()> make;
        State state;
        int error;
    };
    // A FIFO counts as missing with no error, while a folder or a self-link counts as unreadable
    // with its errno.
    const Case cases[] = {
        {"a file", [&] { writeFile(path, "[Setup]\nPort=LPT2\n"); }, State::Read, 0},
        {"an empty file", [&] { writeFile(path, ""); }, State::Read, 0},
        {"no file", [] {}, State::Missing, 0},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }, State::Missing, 0},
        {"a folder", [&] { std::filesystem::create_directory(path); }, State::Unreadable, EISDIR},
        {"a link loop", [&] { ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0); }, State::Unreadable, ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        c.make();
        std::string port;
        std::uint8_t address = 0;
        const FileStatus status = loadSettings(path, port, address);
        EXPECT_EQ(status.state, c.state);
        EXPECT_EQ(status.error, c.error);
    }

    std::filesystem::remove(path);
    writeFile(path, "[Setup]\nPort=LPT2\n");
    // Mode 0 stops the unprivileged user from reading; root would read the file anyway, hence
    // asUnprivileged.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_EQ(asUnprivileged([&] {
                  std::string port;
                  std::uint8_t address = 0;
                  const FileStatus status = loadSettings(path, port, address);
                  // State, error and port are joined into one string because only text comes back
                  // through the pipe; the expected port is empty.
                  return std::to_string(int(status.state)) + " " + std::to_string(status.error) + " " + port;
              }),
              std::to_string(int(State::Unreadable)) + " " + std::to_string(EACCES) + " ")
        << "a file without read permission";
}
