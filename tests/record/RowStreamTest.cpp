// RowStream: every flush written whole; a write that a full disk cuts short is taken back, and after a
// failure nothing more is written, also when space comes back.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "TempDir.h"
#include "record/RowStream.h"

namespace {

// The size limit below is counted in this row's size, so changing its text moves the point where
// the third write is cut.
const std::string Row = "2026-12-16T00:00:00.000Z,1,1,0.00001,0.000000,0.000,\n"; // 52 bytes

TEST(RowStream, WritesEachFlushWhole)
{
    TempDir dir;
    const int fd = ::open(dir.file("log.csv").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    RowStream stream(fd, true);
    // std::flush sends the held bytes to the file. Text inserted without a flush stays in the
    // stream until close, as the unchanged file after the next insertion shows.
    stream << "utc," << 12 << "\n" << std::flush;
    EXPECT_EQ(readFile(dir.file("log.csv")), "utc,12\n");
    stream << "held until the flush";
    EXPECT_EQ(readFile(dir.file("log.csv")), "utc,12\n");
    EXPECT_TRUE(stream.close());
    EXPECT_EQ(readFile(dir.file("log.csv")), "utc,12\nheld until the flush");
}

TEST(RowStream, AWriteCutShortIsTakenBackAndNothingFollows)
{
    const struct {
        const char* name;
        int flags;
    } cases[] = {{"a file", O_TRUNC}, {"a file opened to append", O_APPEND}};
    // The test runs in both open modes. With O_APPEND each write goes to the end of the file, so
    // taking back a cut write has to hold there as well as in a truncated file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("log.csv");
        writeFile(path, "");
        RowStream stream(::open(path.c_str(), O_WRONLY | c.flags), true);
        {
            // The file may grow to 2 * 52 + 20 = 124 bytes. Two rows (104 bytes) fit, and the
            // third is cut after 20 bytes, which the stream has to remove again.
            FileSizeLimit full(2 * Row.size() + 20);
            EXPECT_TRUE(stream << Row << Row << std::flush);
            EXPECT_FALSE(stream << Row << std::flush) << "the third row has room for 20 bytes";
            EXPECT_EQ(stream.error(), EFBIG);
            EXPECT_EQ(readFile(path), Row + Row) << "no part of the third row";
            full.set(RLIM_INFINITY); // space comes back
            // clear() resets only the stream's state bits. The failure the stream holds still
            // stops the next write, even after the limit is lifted.
            stream.clear();
            EXPECT_FALSE(stream << Row << std::flush);
            EXPECT_EQ(errno, EFBIG) << "the first failure stays the cause";
        }
        EXPECT_FALSE(stream.close());
        EXPECT_EQ(readFile(path), Row + Row) << "nothing after the failure, nothing twice";
    }
}

TEST(RowStream, DevicesAndPipesSayWhyTheyFail)
{
    RowStream full(::open("/dev/full", O_WRONLY), true);
    EXPECT_FALSE(full << Row << std::flush);
    EXPECT_EQ(full.error(), ENOSPC);

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    ::close(pipe[0]);
    // With SIGPIPE ignored, a write to a pipe whose read end is closed fails with EPIPE instead of
    // ending the test process. The earlier handler is put back afterwards.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    RowStream closed(pipe[1], true);
    EXPECT_FALSE(closed << Row << std::flush);
    EXPECT_EQ(closed.error(), EPIPE);
    std::signal(SIGPIPE, previous);
}

} // namespace
