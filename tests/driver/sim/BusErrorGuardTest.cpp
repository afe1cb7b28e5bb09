// The guard: a guarded mapping whose file is cut short reads zeroed memory of its own, and stays mapped;
// any other SIGBUS ends the program as before.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "TempDir.h"
#include "driver/sim/BusErrorGuard.h"

namespace {

constexpr std::size_t Size = 4096;

// A shared mapping of a new file of `size` bytes.
char* mapFile(const std::string& path, off_t size)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::ftruncate(fd, size) != 0)
        return nullptr;
    void* memory = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return memory == MAP_FAILED ? nullptr : static_cast<char*>(memory);
}

// Touches a mapping beyond its file's end, unguarded; ends with 0 should the access go on.
[[noreturn]] void faultUnguarded(const std::string& path)
{
    char* memory = mapFile(path, 0);
    static_cast<volatile char*>(memory)[0] = 1;
    ::_exit(0);
}

} // namespace

TEST(BusErrorGuard, AFileCutShortUnderAGuardedMappingLeavesZeroedMemory)
{
    TempDir dir;
    char* memory = mapFile(dir.file("bench"), Size);
    ASSERT_NE(memory, nullptr);
    BusErrorGuard::guard(memory, Size);
    memory[100] = 42;
    ASSERT_EQ(::truncate(dir.file("bench").c_str(), 0), 0);
    EXPECT_EQ(static_cast<volatile char*>(memory)[100], 0) << "zeroed, not the file's";
    memory[100] = 7;
    EXPECT_EQ(memory[100], 7) << "and of this process's own";
    EXPECT_FALSE(BusErrorGuard::unguard(memory)) << "kept mapped";

    // ended by the signal, or by the sanitizer's handler of the asan build, which the guard passes it to
    const auto ended = [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; };
    EXPECT_EXIT(faultUnguarded(dir.file("other")), ended, "");
}

TEST(BusErrorGuard, AMappingThatLostNothingMayGo)
{
    TempDir dir;
    char* memory = mapFile(dir.file("bench"), Size);
    ASSERT_NE(memory, nullptr);
    BusErrorGuard::guard(memory, Size);
    EXPECT_TRUE(BusErrorGuard::unguard(memory));
    EXPECT_TRUE(BusErrorGuard::unguard(memory)) << "nor does one unguarded";
    ::munmap(memory, Size);
}
