// Saves killed at random moments, and two instances saving at once: what each leaves of the settings file.
#include <gtest/gtest.h>

#include <csignal>
#include <grp.h>
#include <iostream>
#include <optional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "settings/PrivateProfile.h"
#include "settings/ProfileFile.h"

namespace {

const std::string SmallHead = "; kept as it is\r\n[Before]\r\nkey = value\r\n\r\n";
// Large enough that writing it takes a while: a second instance then has time to meet a save mid-way.
const std::string LargeHead = [] {
    std::string head = "; kept as it is\r\n";
    for (int line = 0; line < 1500; ++line)
        head += "; comment line " + std::to_string(line) + " of the user's own notes\r\n";
    return head + "[Before]\r\nkey = value\r\n\r\n";
}();
const std::string Tail = "\r\n[After]\r\nother=\"quoted\"\r\n";

// Save k of a saver holds the port "<stem><k>" with k mod 4 times ten dots, so that the length of the
// text changes from save to save, and the address k mod 256: a reader tells a whole save from a torn one.
std::string portOf(char stem, unsigned long k) { return stem + std::to_string(k) + std::string(k % 4 * 10, '.'); }

std::string settingsText(char stem, unsigned long k, const std::string& head = SmallHead)
{
    return head + "[Setup]\r\nPort=" + portOf(stem, k) + "\r\nAddress=" + std::to_string(k % 256) + "\r\n" + Tail;
}

struct SaveNumber {
    char stem;
    unsigned long k;
};

// Which save's port the text holds; nullopt when it holds none of ours.
std::optional<SaveNumber> saveIn(const std::string& text)
{
    const std::size_t at = text.find("\r\nPort=");
    if (at == std::string::npos || at + 8 >= text.size())
        return std::nullopt;
    const std::size_t digits = text.find_first_not_of("0123456789", at + 8);
    if (digits == at + 8 || digits == std::string::npos)
        return std::nullopt;
    return SaveNumber{text[at + 7], std::stoul(text.substr(at + 8, digits - at - 8))};
}

// The whole text of the save whose port the text holds; "" when it holds none of ours.
std::string wholeTextOf(const std::string& text, const std::string& head = SmallHead)
{
    const auto save = saveIn(text);
    return save ? settingsText(save->stem, save->k, head) : "";
}

bool save(const std::string& path, char stem, unsigned long k, TempFile temp)
{
    return rewriteFile(
        path,
        [&](const std::string& old) {
            return profileWithKey(profileWithKey(old, "Setup", "Port", portOf(stem, k)), "Setup", "Address",
                                  std::to_string(k % 256));
        },
        temp);
}

struct SaveWay {
    const char* name;
    TempFile temp;
    bool inPlace; // the folder takes no new file
};

void PrintTo(const SaveWay& way, std::ostream* out) { *out << way.name; }

// A process that saves `count` times, or for ever when count is 0; it ends with 1 at a failed save.
// Returns once the process is about to start its first save, so that the time a process takes to start
// plays no part in when a kill falls.
pid_t startSaver(const std::string& path, char stem, unsigned long first, unsigned long count, const SaveWay& way)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child != 0) {
        ::close(ready[1]);
        char byte = 0;
        (void)!::read(ready[0], &byte, 1);
        ::close(ready[0]);
        return child;
    }
    ::close(ready[0]);
    // as root, whom the folder's mode would not stop, the saver is the unprivileged user nobody
    if (way.inPlace && ::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        ::_exit(2);
    ::close(ready[1]);
    for (unsigned long k = first; count == 0 || k < first + count; ++k)
        if (!save(path, stem, k, way.temp))
            ::_exit(1);
    ::_exit(0);
}

int exitCodeOf(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::size_t strayFiles(const TempDir& dir)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        count += entry.path().filename() != "qx580.ini";
    return count;
}

class SettingsSaves : public ::testing::TestWithParam<SaveWay> {
protected:
    // in memory where it can: with no disk sync a save takes microseconds, so kills fall all over it
    TempDir dir{std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path()};
    std::string path = dir.file("qx580.ini");

    void SetUp() override
    {
        writeFile(path, settingsText('P', 0));
        if (GetParam().inPlace) {
            ::chmod(path.c_str(), 0666);
            std::filesystem::permissions(dir.path(), std::filesystem::perms(0555));
        }
    }
};

} // namespace

TEST_P(SettingsSaves, KilledSavesLeaveTheFileWholeAndNoTempFileAfterTheNextSave)
{
    constexpr int Kills = 1000;
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> delayUs(0, 10000);
    int changed = 0, torn = 0;
    std::size_t straysSeen = 0;
    for (int round = 0; round < Kills; ++round) {
        const std::string before = readFile(path);
        const pid_t saver = startSaver(path, 'P', (round + 1) * 100000UL, 0, GetParam());
        // On a loaded machine a saver may get no processor for longer than any delay below: every tenth
        // round waits (up to 5 s) for its first save to land, so that its kill falls among later saves.
        if (round % 10 == 0)
            for (int poll = 0; poll < 5000 && readFile(path) == before; ++poll)
                ::usleep(1000);
        ::usleep(static_cast<useconds_t>(delayUs(random)));
        ::kill(saver, SIGKILL);
        ASSERT_EQ(exitCodeOf(saver), -1) << "the saver ended by itself: a save failed";
        const std::string after = readFile(path);
        changed += after != before;
        straysSeen += strayFiles(dir);
        if (after == wholeTextOf(after))
            continue;
        // In place, a kill between the write and the truncation of a shorter text leaves the new text
        // followed by the last bytes of the text before it; nothing else may ever show.
        ++torn;
        ASSERT_TRUE(GetParam().inPlace) << ::testing::PrintToString(after);
        const auto number = saveIn(after);
        ASSERT_TRUE(number) << ::testing::PrintToString(after);
        const std::string whole = settingsText('P', number->k);
        const std::string rest = after.substr(std::min(whole.size(), after.size()));
        ASSERT_TRUE(after.starts_with(whole) && (settingsText('P', number->k - 1).ends_with(rest) || before.ends_with(rest)))
            << ::testing::PrintToString(after) << " before: " << ::testing::PrintToString(before);
        writeFile(path, whole); // the next round starts from a whole file again
    }
    ASSERT_TRUE(save(path, 'Q', 1, TempFile::Unnamed));
    EXPECT_EQ(readFile(path), settingsText('Q', 1));
    EXPECT_EQ(strayFiles(dir), 0u);
    EXPECT_GT(changed, 0) << "no save landed before its kill: the test told nothing";
    std::cout << GetParam().name << ": " << Kills << " kills, " << changed << " changed the file, " << torn
              << " torn, " << straysSeen << " temporary files seen after a kill, " << strayFiles(dir)
              << " after the next save\n";
    RecordProperty("torn", torn);
    RecordProperty("temporary_files_seen", static_cast<int>(straysSeen));
}

TEST_P(SettingsSaves, TwoInstancesSavingAtOnceLeaveOneWholeVersion)
{
    constexpr int Rounds = 100;
    writeFile(path, settingsText('P', 0, LargeHead));
    int broken = 0;
    for (int round = 0; round < Rounds; ++round) {
        const pid_t first = startSaver(path, 'A', round * 100UL, 5, GetParam());
        const pid_t second = startSaver(path, 'B', round * 100UL + 1, 5, GetParam());
        EXPECT_EQ(exitCodeOf(first), 0) << "a save failed";
        EXPECT_EQ(exitCodeOf(second), 0) << "a save failed";
        const std::string after = readFile(path);
        if (after != wholeTextOf(after, LargeHead)) {
            ++broken;
            writeFile(path, settingsText('P', 0, LargeHead));
        }
    }
    EXPECT_EQ(broken, 0) << "of " << Rounds << " rounds";
    EXPECT_EQ(strayFiles(dir), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, SettingsSaves,
                         ::testing::Values(SaveWay{"unnamed", TempFile::Unnamed, false},
                                           SaveWay{"named", TempFile::Named, false},
                                           SaveWay{"inPlace", TempFile::Unnamed, true}),
                         [](const auto& info) { return std::string(info.param.name); });
