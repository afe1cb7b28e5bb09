// openStandardDescriptors in a child process of its own, with some of its descriptors 0-2 closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "startup/StandardDescriptors.h"

namespace {

// The descriptor counts as /dev/null only if both stats succeed, it is a character device, and its
// device number equals that of /dev/null.
bool isDevNull(int fd)
{
    struct stat open {}, null {};
    return ::fstat(fd, &open) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(open.st_mode) &&
           open.st_rdev == null.st_rdev;
}

struct Closed {
    const char* name;
    std::vector<int> descriptors;
};

class StandardDescriptors : public ::testing::TestWithParam<Closed> {};

// The child's exit code carries the checks, one bit each: 0 when all of them held.
TEST_P(StandardDescriptors, ClosedOnesLeadToDevNullAndNoFileTakesTheirPlace)
{
    // The descriptors are closed only in a forked child, so the test runner keeps its own 0-2, and
    // the child reports back through its exit code alone.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The device and inode of each of 0-2 are noted before any is closed, so that a descriptor
        // left open can later be shown to be the same file still.
        struct stat before[3] {};
        for (int fd = 0; fd <= 2; ++fd)
            ::fstat(fd, &before[fd]);
        for (const int fd : GetParam().descriptors)
            ::close(fd);
        int failed = openStandardDescriptors() ? 0 : 1;
        for (int fd = 0; fd <= 2; ++fd) {
            const bool wasClosed = std::count(GetParam().descriptors.begin(), GetParam().descriptors.end(), fd) > 0;
            struct stat now {};
            const bool kept = ::fstat(fd, &now) == 0 && now.st_ino == before[fd].st_ino && now.st_dev == before[fd].st_dev;
            // With {1} closed, for example, descriptor 1 must now be /dev/null while 0 and 2 keep
            // their old files; a wrong descriptor 2 sets 2 << 2, which is 8, bit 3.
            if (wasClosed ? !isDevNull(fd) : !kept)
                failed |= 2 << fd;
            // an output that was closed still takes no writes: nothing may pretend that they landed
            if (wasClosed && fd > 0 && (::write(fd, "x", 1) != -1 || errno != EBADF))
                failed |= 32;
        }
        // open takes the lowest free descriptor, so a result of 2 or below means one of 0-2 was
        // still free after openStandardDescriptors.
        if (::open("/dev/zero", O_RDONLY) <= 2)
            failed |= 16;
        ::_exit(failed);
    }
    int status = 0;
    // A child ended by a signal fails WIFEXITED, so a crash is not taken for an exit status.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bit 0: failed; bits 1-3: descriptor 0-2 wrong; bit 4: the next file took 0-2; "
                                          "bit 5: a closed output took a write";
}

INSTANTIATE_TEST_SUITE_P(Table, StandardDescriptors,
                         ::testing::Values(Closed{"none", {}}, Closed{"input", {0}}, Closed{"output", {1}},
                                           Closed{"error", {2}}, Closed{"output_and_error", {1, 2}},
                                           Closed{"all_three", {0, 1, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
