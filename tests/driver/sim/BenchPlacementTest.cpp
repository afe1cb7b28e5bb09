// BenchPlacement: a program without a bench tries its path again each second on the check clock, and takes
// up a bench that can be had there, saying so once.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "TempDir.h"
#include "driver/sim/BenchPlace.h"
#include "driver/sim/BenchPlacement.h"

namespace {

using namespace std::chrono_literals;

// Descriptors run out at the next open of this process while it stands.
class NoDescriptors {
public:
    // dup(0) yields the lowest free descriptor; closing it and setting the soft limit to that
    // number makes the next open, which would need it, fail. With 0 to 5 open, dup gives 6, the
    // limit becomes 6, and an open needing descriptor 6 fails.
    NoDescriptors()
    {
        ::getrlimit(RLIMIT_NOFILE, &before_);
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        // A copy of the old limits, so the hard limit stays and only the soft one drops.
        rlimit none = before_;
        none.rlim_cur = static_cast<rlim_t>(lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &none);
    }
    // Puts the old limits back, so opens after the object is gone succeed again.
    ~NoDescriptors() { ::setrlimit(RLIMIT_NOFILE, &before_); }
    NoDescriptors(const NoDescriptors&) = delete;
    NoDescriptors& operator=(const NoDescriptors&) = delete;

private:
    rlimit before_{};
};

// Given to BenchFile::open to fill a bench it has just made.
void powerOnDemo(BenchLayout& layout) { MappedBench::powerOn(layout, 0); }

} // namespace

TEST(BenchPlacement, WithoutABenchItTriesThePathEachSecondAndTakesUpOneThatCanBeHad)
{
    TempDir dir;
    const std::string path = dir.file("bench");
    const std::string lines = "utc,count\n";
    const struct {
        const char* name;
        bool outOfDescriptors;       // at the first look
        std::function<void()> block; // what else keeps the bench from the program
        std::function<void()> free;  // and gives the path a bench
        std::string cause;
    } cases[] = {
        {"too many open files", true, [] {}, [] {}, "cannot open " + path + ": Too many open files"},
        {"a text file, and another program's bench in its place", false,
         [&] { writeFile(path, lines); },
         [&] {
             // Made at a side path and then renamed over the text file, so the path gains a whole
             // bench in one step.
             ASSERT_TRUE(BenchFile::open(path + ".other", powerOnDemo).file);
             ASSERT_EQ(std::rename((path + ".other").c_str(), path.c_str()), 0);
         },
         path + " is not a simulated bench and is left as it is"},
    };
    ::setenv(BenchPlace::Variable, path.c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the bench that the last case's free step left at the path.
        std::remove(path.c_str());
        c.block();
        BenchPlacement placement;
        // Capturing starts before find, so its "no bench" line is caught too.
        testing::internal::CaptureStderr();
        {
            // The limit stands only around find and is lifted before any follow, so a later try
            // can open files.
            std::optional<NoDescriptors> limit;
            if (c.outOfDescriptors)
                limit.emplace();
            placement.find();
        }
        // Read just after find; retries are counted from it, so the next one falls due at start
        // plus one second.
        const std::int64_t start = MappedBench::checkClockNs();
        EXPECT_EQ(placement.bench(), nullptr);
        EXPECT_EQ(placement.problem(), c.cause);

        EXPECT_FALSE(placement.follow(start + std::chrono::nanoseconds(500ms).count()));
        c.free();
        // Even with the path freed, half a second is too soon for a try.
        EXPECT_FALSE(placement.follow(start + std::chrono::nanoseconds(500ms).count())) << "not before a second";
        EXPECT_EQ(placement.bench(), nullptr);
        // true when follow takes up a bench.
        EXPECT_TRUE(placement.follow(start + std::chrono::nanoseconds(1s).count()));
        EXPECT_NE(placement.bench(), nullptr);
        EXPECT_EQ(placement.problem(), "");
        // Once a bench is held, a later follow changes nothing and returns false.
        EXPECT_FALSE(placement.follow(start + std::chrono::nanoseconds(3s).count())) << "kept";
        // Exactly two lines: one when the bench is missed and one when it is found.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "qx580 simulated driver: no bench: " + c.cause +
                      "; the simulated ports are unreachable\nqx580 simulated driver: the bench " + path +
                      " can be had now; the simulated ports reach it\n");
    }
    ::setenv(BenchPlace::Variable, BenchPlace::PrivateBench, 1);
}

// A path still refused is tried again a second after each try, and said no more.
TEST(BenchPlacement, APathStillRefusedIsTriedEachSecondInSilence)
{
    TempDir dir;
    const std::string path = dir.file("bench");
    // A file that is no bench is refused and kept as it is.
    writeFile(path, "not a bench\n");
    ::setenv(BenchPlace::Variable, path.c_str(), 1);
    BenchPlacement placement;
    testing::internal::CaptureStderr();
    placement.find();
    const std::int64_t start = MappedBench::checkClockNs();
    const std::int64_t second = std::chrono::nanoseconds(1s).count();
    // The try at one second is still refused; it returns false and prints nothing more.
    EXPECT_FALSE(placement.follow(start + second));
    EXPECT_FALSE(placement.follow(start + second + second / 2));
    // The path is free now, but the next try falls a second after the last one, at two seconds.
    std::remove(path.c_str());
    EXPECT_FALSE(placement.follow(start + second + second / 2)) << "the next try is a second after the last";
    EXPECT_TRUE(placement.follow(start + 2 * second)) << "a free path: a bench is made there";
    const std::string said = testing::internal::GetCapturedStderr();
    // Only one "no bench" line, though the path was refused twice.
    EXPECT_EQ(said, "qx580 simulated driver: no bench: " + path +
                        " is not a simulated bench and is left as it is; the simulated ports are unreachable\n"
                        "qx580 simulated driver: the bench " + path +
                        " can be had now; the simulated ports reach it\n");
    ::setenv(BenchPlace::Variable, BenchPlace::PrivateBench, 1);
}
