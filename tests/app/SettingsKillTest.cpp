// A save killed at any moment leaves the settings file whole: the old settings or the new ones.
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "app/PrivateProfile.h"

#ifndef SETTINGS_SAVER
#error "SETTINGS_SAVER names the saver program"
#endif

TEST(SettingsKill, KilledSavesLeaveTheFileWhole)
{
    TempDir dir;
    const std::string path = dir.file("qx580.ini");
    // The lines around [Setup] have CRLF endings, a comment, spaces around "=" and quotes, and the
    // last check wants them back byte for byte after every save.
    const std::string head = "; kept as it is\r\n[Before]\r\nkey = value\r\n\r\n";
    const std::string tail = "\r\n[After]\r\nother=\"quoted\"\r\n";
    writeFile(path, head + "[Setup]\r\nPort=P0\r\nAddress=0\r\n" + tail);

    // A fixed seed gives the same kill delays on every run, so a failure repeats.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> delayUs(0, 30000);
    int changed = 0;
    for (int round = 0; round < 150; ++round) {
        const std::string before = readFile(path);
        const pid_t saver = ::fork();
        if (saver == 0) {
            // Round r starts counting at (r + 1) * 1000000: round 0 at 1000000, round 1 at
            // 2000000.
            const std::string first = std::to_string((round + 1) * 1000000L);
            ::execl(SETTINGS_SAVER, SETTINGS_SAVER, path.c_str(), first.c_str(), nullptr);
            ::_exit(127);
        }
        // Every fifth round waits for the first save to land, so that kills also fall among later saves.
        if (round % 5 == 0)
            for (int poll = 0; poll < 5000 && readFile(path) == before; ++poll)
                ::usleep(1000);
        ::usleep(static_cast<useconds_t>(delayUs(random)));
        ::kill(saver, SIGKILL);
        int status = 0;
        ::waitpid(saver, &status, 0);
        // A saver that ended by itself, for example with 127 after a failed exec, was never killed
        // mid-save, so the round would prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself";

        const std::string after = readFile(path);
        const std::string port = readProfileString("Setup", "Port", "", path);
        const std::string address = readProfileString("Setup", "Address", "", path);
        ASSERT_EQ(port.rfind('P', 0), 0u) << after;
        // A torn file could pair the port of one save with the address of another: P1000300 must
        // come with 108, because 1000300 - 3907 * 256 = 108.
        EXPECT_EQ(std::to_string(std::stoul(port.substr(1)) % 256), address) << after;
        EXPECT_EQ(after, head + "[Setup]\r\nPort=" + port + "\r\nAddress=" + address + "\r\n" + tail);
        changed += after != before;
    }
    // Fewer than 30 changes in 150 rounds would mean most kills came before any save was written.
    EXPECT_GE(changed, 30) << "the saves did not land";
}
