// PpdevUsers: the ppdev devices on a port as sysfs lists them, and this library's marks in /proc/locks.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "TempDir.h"
#include "driver/linux/PpdevUsers.h"

TEST(PpdevUsers, CountsThePpdevDevicesInThePortsFolderAlone)
{
    const TempDir sys;
    const std::string folder = PpdevUsers::portFolder(sys.path().string(), 1);
    EXPECT_EQ(folder, sys.path().string() + "/bus/parport/devices/parport1");
    EXPECT_LT(PpdevUsers::registeredDevices(folder), 0) << "no such port";
    for (const char* entry : {"ppdev1.0", "ppdev1.7", "lp.1", "power", "subsystem"})
        std::filesystem::create_directories(std::filesystem::path(folder) / entry);
    writeFile(folder + "/uevent", "");
    std::filesystem::create_directories(PpdevUsers::portFolder(sys.path().string(), 0) + "/ppdev0.1");
    EXPECT_EQ(PpdevUsers::registeredDevices(folder), 2);
}

TEST(PpdevUsers, CountsGrantedReadLocksOnTheMarksByteOfTheFileAlone)
{
    std::istringstream locks("1: OFDLCK ADVISORY  READ  -1 00:05:128 580 580\n"
                             "2: OFDLCK ADVISORY  READ  -1 00:05:128 580 580\n"
                             "3: FLOCK  ADVISORY  WRITE 412 00:05:128 0 EOF\n"
                             "3: -> FLOCK  ADVISORY  WRITE 413 00:05:128 0 EOF\n"
                             "4: OFDLCK ADVISORY  WRITE -1 00:05:128 580 580\n"
                             "5: OFDLCK ADVISORY  READ  -1 00:05:129 580 580\n"
                             "6: POSIX  ADVISORY  READ  300 00:05:128 580 580\n"
                             "7: OFDLCK ADVISORY  READ  -1 00:05:128 0 EOF\n"
                             "8: OFDLCK ADVISORY  READ  -1 fd:01:128 580 580\n");
    EXPECT_EQ(PpdevUsers::marks(locks, 0, 5, 128), 2);
}
