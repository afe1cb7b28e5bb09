// PpdevUsers: the ppdev devices on a port as sysfs lists them, and this library's marks in /proc/locks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

TEST(PpdevUsers, AMarkShowsInTheKernelsListOfLocksUntilItsDescriptorCloses)
{
    const TempDir dir;
    const std::string path = dir.file("device");
    writeFile(path, "");
    const int first = ::open(path.c_str(), O_RDWR);
    const int second = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    struct stat file {};
    ASSERT_EQ(::fstat(first, &file), 0);
    const auto marks = [&] {
        std::ifstream locks("/proc/locks");
        return PpdevUsers::marks(locks, major(file.st_dev), minor(file.st_dev), file.st_ino);
    };
    EXPECT_EQ(marks(), 0);
    ASSERT_EQ(PpdevUsers::mark(first), 0);
    ASSERT_EQ(PpdevUsers::mark(second), 0) << "marks are read locks: any number of programs hold one";
    EXPECT_EQ(marks(), 2);
    ::close(first);
    EXPECT_EQ(marks(), 1);
    ::close(second);
    EXPECT_EQ(marks(), 0);
}
