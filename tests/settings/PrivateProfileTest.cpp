// The private-profile layer: how values read, how a write touches only its line, and saves that never tear.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempDir.h"
#include "settings/PrivateProfile.h"

namespace {

class PrivateProfileTest : public ::testing::Test {
protected:
    TempDir dir; // first: the members below use it
    // Each test gets a fresh folder, so this file is absent until a test writes it.
    std::string path = dir.file("qx580.ini");
    // Reads the fixture's file with the fallback "default" unless a test passes its own, so an
    // expectation tells a found value from a missing one.
    std::string read(const char* section, const char* key, const char* fallback = "default")
    {
        return readProfileString(section, key, fallback, path);
    }
};

} // namespace

TEST_F(PrivateProfileTest, ReadsTheWindowsWay)
{
    // Sections and keys match without regard to case, with the blanks around them dropped. A line
    // starting with ; holds no key. A pair of double quotes is dropped and the blanks inside it
    // are kept, while a lone quote stays. An empty value reads as empty, not as the fallback.
    writeFile(path, "; comment = not a key\r\n"
                    "[Other]\r\n"
                    "Port=other\r\n"
                    "  [ setup ]  \r\n"
                    "  PORT  =  LPT2  \r\n"
                    ";Address=1\r\n"
                    "Address = \"  7 \"\r\n"
                    "Half=\"open\r\n"
                    "Empty=\r\n"
                    "[Setup]\r\n"
                    "Late=second section of the same name is not used\r\n");
    EXPECT_EQ(read("Setup", "Port"), "LPT2");
    EXPECT_EQ(read("SETUP", "address"), "  7 ");
    EXPECT_EQ(read("Setup", "Half"), "\"open");
    EXPECT_EQ(read("Setup", "Empty"), "");
    // Only the first section named Setup is searched, so a key in the later one reads the
    // fallback.
    EXPECT_EQ(read("Setup", "Late"), "default");
    EXPECT_EQ(read("Other", "Port"), "other");
    EXPECT_EQ(read("Setup", "Missing"), "default");
    EXPECT_EQ(read("Missing", "Port"), "default");
}

// Where a file from Windows, or edited in Notepad, could read otherwise than the Windows functions read it.
TEST_F(PrivateProfileTest, ReadsAsTheWindowsFunctionsDo)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string lines; // after "[Setup]\r\n", unless they hold a section line of their own
        std::string expected;
        const char* key = "Port";
        const char* section = "Setup";
    };
    // 600 of these make 2400 bytes. The 2047-byte limit holds 511 whole ones, 2044 bytes, since
    // the 512th would end at byte 2048. The value stops before that character rather than keep
    // three of its bytes.
    const std::string emoji = "\xF0\x9F\x98\x80"; // 4 bytes
    std::string emojis;
    for (int i = 0; i < 600; ++i)
        emojis += emoji;
    // The line "[Setup]]" names the section "Setup]", so the same text read as section Setup gives
    // the fallback. Vertical tab and form feed count as blanks, and a NUL ends the value, dropping
    // the rest of its line.
    const Case cases[] = {
        {"single quotes dropped", "Port='LPT2'\r\n", "LPT2"},
        {"single quotes keep the blanks inside", "Address=' 7'\r\n", " 7", "Address"},
        {"empty single quotes", "Port=''\r\n", ""},
        {"double quotes dropped", "Port=\"LPT2\"\r\n", "LPT2"},
        {"opening single quote alone kept", "Port='LPT2\r\n", "'LPT2"},
        {"closing double quote alone kept", "Port=LPT2\"\r\n", "LPT2\""},
        {"quotes of two kinds are no pair", "Port='LPT2\"\r\n", "'LPT2\""},
        {"one quote is no pair", "Port='\r\n", "'"},
        {"bare key reads the default", "Port\r\nAddress=200\r\n", "default"},
        {"bare key with blanks around it", "  port  \r\n", "default"},
        {"first of a bare key and a later pair", "Port\r\nPort=LPT2\r\n", "default"},
        {"key with an empty value is no bare key", "Port=\r\n", ""},
        {"section name runs to the last ]", "[Setup]]\r\nPort=LPT2\r\n", "LPT2", "Port", "Setup]"},
        {"a section with a ] more is another", "[Setup]]\r\nPort=LPT2\r\n", "default"},
        {"vertical tab and form feed are blanks", "Port=\v LPT2\f\t\r\n", "LPT2"},
        {"NUL ends the value", "Port=LPT2\0junk\r\n"s, "LPT2"},
        {"NUL after a quoted value", "Port=\"LPT2\" \0\"\r\n"s, "LPT2"},
        {"long value cut before a character it would split", "Port=" + emojis + "\r\n", emojis.substr(0, 511 * 4)},
        {"long value of code-page bytes cut at the limit", "Port=" + std::string(3000, '\xE9') + "\r\n",
         std::string(2047, '\xE9')},
    };
    for (const Case& c : cases) {
        writeFile(path, c.lines.starts_with("[") ? c.lines : "[Setup]\r\n" + c.lines);
        EXPECT_EQ(read(c.section, c.key), c.expected) << c.name;
    }
}

TEST_F(PrivateProfileTest, MissingFileGivesTheDefaultAndLongValuesAreCut)
{
    EXPECT_EQ(read("Setup", "Port", "LPT1"), "LPT1");
    writeFile(path, "[Setup]\nPort=" + std::string(3000, 'a') + "\n");
    EXPECT_EQ(read("Setup", "Port"), std::string(2047, 'a'));
    // The fallback is held to the same 2047 bytes as a value read from the file.
    EXPECT_EQ(readProfileString("Setup", "None", std::string(2100, 'd'), path), std::string(2047, 'd'));
}

TEST_F(PrivateProfileTest, WriteChangesOnlyItsLine)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // The matched key keeps its spelling, its indent and the blanks after its =, while the old
    // value goes along with its quotes and trailing blanks. A new key follows the section's last
    // non-blank line. Each added line takes the file's CRLF or LF, and a break is added where the
    // last line lacked one.
    const Case cases[] = {
        {"new file", "", "[Setup]\r\nPort=LPT2\r\n"},
        {"key replaced, CRLF and the rest kept",
         "; mine\r\n[setup]\r\n  port = old \r\nAddress=5\r\n\r\n[X]\r\nPort=x\r\n",
         "; mine\r\n[setup]\r\n  port = LPT2\r\nAddress=5\r\n\r\n[X]\r\nPort=x\r\n"},
        {"key in another case keeps its spelling", "[Setup]\r\nPORT=LPT3\r\n", "[Setup]\r\nPORT=LPT2\r\n"},
        {"bare key gains its =", "[Setup]\n  pOrt \nAddress=5\n", "[Setup]\n  pOrt=LPT2\nAddress=5\n"},
        {"quoted value replaced whole", "[Setup]\nPort=\t\"a b\" \n", "[Setup]\nPort=\tLPT2\n"},
        {"key added at the end of its section, before blank lines",
         "[Setup]\nAddress=5\n\n[X]\na=1\n", "[Setup]\nAddress=5\nPort=LPT2\n\n[X]\na=1\n"},
        {"key added to a last line without a line break", "[Setup]\nAddress=5", "[Setup]\nAddress=5\nPort=LPT2"},
        {"section added at the end", "[X]\r\na=1", "[X]\r\na=1\r\n[Setup]\r\nPort=LPT2\r\n"},
        {"commented key is not the key", "[Setup]\n;Port=a\n", "[Setup]\n;Port=a\nPort=LPT2\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(profileWithKey(c.before, "Setup", "Port", "LPT2"), c.after) << c.name;
}

// The link names its target relative to its own folder. The save must write through it to
// qx580.ini, leave the link a link, keep the target's 0640 mode, and leave only these two entries
// in the folder.
TEST_F(PrivateProfileTest, SaveKeepsPermissionsAndWritesThroughALink)
{
    writeFile(path, "[Setup]\nPort=a\n");
    ::chmod(path.c_str(), 0640);
    const std::string link = dir.file("link.ini");
    ::symlink("qx580.ini", link.c_str());
    ASSERT_TRUE(writeProfileStrings({{"Setup", "Port", "b"}}, link));
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // 07777 keeps the permission bits, set-id and sticky included, and drops the file-type bits of
    // st_mode.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(path), "[Setup]\nPort=b\n");
    // nothing left behind beside it
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// A save deletes a leftover temp file named like killed whose lock no process holds, and keeps one
// whose lock is held. The user's files, one character longer or beside another settings file, must
// stay untouched.
TEST_F(PrivateProfileTest, SaveRemovesTempFilesOfKilledSavesOnly)
{
    writeFile(path, "[Setup]\nPort=a\n");
    const std::string killed = path + ".save-Ab12Cd";     // left by a killed save
    const std::string inProgress = path + ".save-Zz99Yy"; // of a save in progress, which holds its lock
    const std::string users[] = {path + ".backup", path + ".save-Ab12Cd7", dir.file("other.ini.save-Ab12Cd")};
    for (const std::string& name : {killed, inProgress})
        writeFile(name, "[Setup]\nPort=half");
    for (const std::string& name : users)
        writeFile(name, "the user's own");
    // This process holds the exclusive flock that a save in progress would hold, and keeps it
    // until writeProfileStrings returns, so the save meets a held lock.
    const int held = ::open(inProgress.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_TRUE(writeProfileStrings({{"Setup", "Port", "b"}}, path));
    ::close(held);
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(inProgress));
    for (const std::string& name : users)
        EXPECT_EQ(readFile(name), "the user's own") << name;
    EXPECT_EQ(readFile(path), "[Setup]\nPort=b\n");
}
