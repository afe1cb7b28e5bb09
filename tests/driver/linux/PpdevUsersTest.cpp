// PpdevUsers: the ppdev devices on a port as sysfs lists them, and this library's marks on a device file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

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

// Each program's mark is a byte of its own; the count is of the marks of other open files than the
// one asking, and of this file alone, and a mark goes with its descriptor.
TEST(PpdevUsers, EachMarkTakesAByteOfItsOwnAndIsCountedUntilItsDescriptorCloses)
{
    const TempDir dir;
    const std::string path = dir.file("device");
    const std::string other = dir.file("other");
    writeFile(path, "");
    writeFile(other, "");
    const int asking = ::open(path.c_str(), O_RDWR);
    const int first = ::open(path.c_str(), O_RDWR);
    const int second = ::open(path.c_str(), O_RDWR);
    const int elsewhere = ::open(other.c_str(), O_RDWR);
    ASSERT_GE(asking, 0);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_GE(elsewhere, 0);
    EXPECT_EQ(PpdevUsers::marks(asking), 0);
    ASSERT_EQ(PpdevUsers::mark(first), 0);
    ASSERT_EQ(PpdevUsers::mark(second), 0) << "any number of programs hold one";
    ASSERT_EQ(PpdevUsers::mark(elsewhere), 0);
    EXPECT_EQ(PpdevUsers::marks(asking), 2);
    EXPECT_EQ(PpdevUsers::marks(first), 1) << "a file's own mark is not another's";
    ::close(first);
    EXPECT_EQ(PpdevUsers::marks(asking), 1);
    ASSERT_EQ(PpdevUsers::mark(asking), 0) << "the freed byte is taken again";
    EXPECT_EQ(PpdevUsers::marks(second), 1);
    ::close(second);
    ::close(elsewhere);
    EXPECT_EQ(PpdevUsers::marks(asking), 0);
    ::close(asking);
}

TEST(PpdevUsers, AMarkNeedsAFreeByte)
{
    const TempDir dir;
    const std::string path = dir.file("device");
    writeFile(path, "");
    std::vector<int> files;
    for (int slot = 0; slot < PpdevUsers::MarkSlots; ++slot) {
        files.push_back(::open(path.c_str(), O_RDWR));
        ASSERT_EQ(PpdevUsers::mark(files.back()), 0);
    }
    const int late = ::open(path.c_str(), O_RDWR);
    EXPECT_EQ(PpdevUsers::mark(late), -EAGAIN);
    EXPECT_EQ(PpdevUsers::marks(late), PpdevUsers::MarkSlots);
    ::close(late);
    for (const int file : files)
        ::close(file);
}
