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
    std::string path = dir.file("qx580.ini");
    std::string read(const char* section, const char* key, const char* fallback = "default")
    {
        return readProfileString(section, key, fallback, path);
    }
};

} // namespace

TEST_F(PrivateProfileTest, ReadsTheWindowsWay)
{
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
    EXPECT_EQ(read("Setup", "Late"), "default");
    EXPECT_EQ(read("Other", "Port"), "other");
    EXPECT_EQ(read("Setup", "Missing"), "default");
    EXPECT_EQ(read("Missing", "Port"), "default");
}

TEST_F(PrivateProfileTest, MissingFileGivesTheDefaultAndLongValuesAreCut)
{
    EXPECT_EQ(read("Setup", "Port", "LPT1"), "LPT1");
    writeFile(path, "[Setup]\nPort=" + std::string(3000, 'a') + "\n");
    EXPECT_EQ(read("Setup", "Port"), std::string(2047, 'a'));
    EXPECT_EQ(readProfileString("Setup", "None", std::string(2100, 'd'), path), std::string(2047, 'd'));
}

TEST_F(PrivateProfileTest, WriteChangesOnlyItsLine)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"new file", "", "[Setup]\nPort=LPT2\n"},
        {"key replaced, CRLF and the rest kept",
         "; mine\r\n[setup]\r\n  port = old \r\nAddress=5\r\n\r\n[X]\r\nPort=x\r\n",
         "; mine\r\n[setup]\r\nPort=LPT2\r\nAddress=5\r\n\r\n[X]\r\nPort=x\r\n"},
        {"key added at the end of its section, before blank lines",
         "[Setup]\nAddress=5\n\n[X]\na=1\n", "[Setup]\nAddress=5\nPort=LPT2\n\n[X]\na=1\n"},
        {"key added to a last line without a line break", "[Setup]\nAddress=5", "[Setup]\nAddress=5\nPort=LPT2"},
        {"section added at the end", "[X]\r\na=1", "[X]\r\na=1\r\n[Setup]\r\nPort=LPT2\r\n"},
        {"commented key is not the key", "[Setup]\n;Port=a\n", "[Setup]\n;Port=a\nPort=LPT2\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(profileWithKey(c.before, "Setup", "Port", "LPT2"), c.after) << c.name;
}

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
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(path), "[Setup]\nPort=b\n");
    // nothing left behind beside it
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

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
