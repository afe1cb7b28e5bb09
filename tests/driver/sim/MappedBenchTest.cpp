// The bench's lock: a holder that dies leaves the bench to the next, its broken sequence where it broke
// off, as a real port's lines stay, and a power-on that it had begun finished. The bench's check: a
// bench lost under the program is found a second on.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "TempDir.h"
#include "driver/sim/MappedBench.h"

namespace {

using namespace std::chrono_literals;

struct DeathCase {
    const char* name;
    bool inPowerOn; // the holder died in the middle of a power-on
    bool running;   // the module afterwards
};

void PrintTo(const DeathCase& row, std::ostream* out) { *out << row.name; }

class HolderDied : public ::testing::TestWithParam<DeathCase> {};

TEST_P(HolderDied, ItsLockIsTakenOver)
{
    const DeathCase& c = GetParam();
    TempDir dir;
    BenchFile::Opened opened =
        BenchFile::open(dir.file("bench"), [](BenchLayout& layout) { MappedBench::powerOn(layout, 0); });
    ASSERT_TRUE(opened.file) << opened.problem;
    BenchLayout& layout = opened.file->layout();
    MappedBench bench(std::move(opened.file));
    layout.powerOnNs -= std::chrono::nanoseconds(100s).count();
    qx580_module& module = layout.bench.lpt1.modules[0];
    module.running = false;
    module.count_at_mark = 12345;

    const pid_t holder = ::fork();
    if (holder == 0) {
        int error = 0;
        bench.lock(error, 1s);
        layout.bench.lpt1.control = 0x2A; // reading, the module driving the lines
        layout.poweringOn = c.inPowerOn;
        ::_exit(0);
    }
    ASSERT_GT(holder, 0);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);

    int error = -1;
    ASSERT_TRUE(bench.lock(error, 1s));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(layout.poweringOn, 0u);
    EXPECT_EQ(module.running, c.running);
    const std::uint32_t count = bench.bench().lpt1().modules()[0].count();
    if (c.inPowerOn)
        EXPECT_LT(count, 100000u) << "from 0 after a power-on";
    else
        EXPECT_EQ(count, 12345u) << "stopped as it was";
    EXPECT_EQ(layout.bench.lpt1.control, c.inPowerOn ? 0x00 : 0x2A);
    bench.unlock();
    ASSERT_TRUE(bench.lock(error, 1s)) << "and the lock serves on as before";
    bench.unlock();
}

INSTANTIATE_TEST_SUITE_P(MappedBench, HolderDied,
                         ::testing::Values(DeathCase{"in_a_bus_sequence", false, false},
                                           DeathCase{"in_a_power_on", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// A holder that lives on with the lock, as a program stopped in the middle of a sequence does, is waited
// for a bounded time only; once it is gone, its lock is taken over.
TEST(MappedBench, AHolderThatKeepsTheLockIsWaitedForABoundedTime)
{
    TempDir dir;
    BenchFile::Opened opened =
        BenchFile::open(dir.file("bench"), [](BenchLayout& layout) { MappedBench::powerOn(layout, 0); });
    ASSERT_TRUE(opened.file) << opened.problem;
    MappedBench bench(std::move(opened.file));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        int error = 0;
        bench.lock(error, 1s);
        (void)!::write(ready[1], "h", 1);
        for (;;)
            ::pause();
    }
    ASSERT_GT(holder, 0);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    int error = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(bench.lock(error, 50ms));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(error, ETIMEDOUT);
    EXPECT_GE(waited, 50ms);
    EXPECT_FALSE(bench.lock(error, 0ms)) << "no wait at all where none is asked";
    EXPECT_FALSE(bench.checkDue(MappedBench::checkClockNs())) << "a held lock is no fault of the bench";

    ::kill(holder, SIGKILL);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    EXPECT_TRUE(bench.lock(error, 1s)) << "the dead holder's lock is taken over";
    bench.unlock();
    ::close(ready[0]);
    ::close(ready[1]);
}

namespace {

struct LossCase {
    const char* name;
    std::function<void(const std::string& path, BenchLayout& layout)> spoil;
    std::string lost; // empty for a bench that serves on
};

void PrintTo(const LossCase& row, std::ostream* out) { *out << row.name; }

class BenchLost : public ::testing::TestWithParam<LossCase> {};

void powerOnDemo(BenchLayout& layout) { MappedBench::powerOn(layout, 0); }

} // namespace

// The check falls due a second on, on the clock the caller gives, and finds a bench whose file is gone,
// cut short or damaged without touching what is no longer mapped.
TEST_P(BenchLost, AtTheCheckASecondOn)
{
    const LossCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("bench");
    BenchFile::Opened opened = BenchFile::open(path, powerOnDemo);
    ASSERT_TRUE(opened.file) << opened.problem;
    BenchLayout& layout = opened.file->layout();
    MappedBench bench(std::move(opened.file));
    const std::int64_t start = MappedBench::checkClockNs();
    const std::int64_t second = std::chrono::nanoseconds(1s).count();
    EXPECT_FALSE(bench.checkDue(start));

    c.spoil(path, layout);
    EXPECT_FALSE(bench.checkDue(start + second / 2)) << "not before a second";
    ASSERT_TRUE(bench.checkDue(start + second));
    EXPECT_EQ(bench.lost(start + second), c.lost);
    if (!c.lost.empty())
        return; // given up by the program
    EXPECT_FALSE(bench.checkDue(start + second + second / 2)) << "the next a second after";
    EXPECT_TRUE(bench.checkDue(start + 2 * second));
}

INSTANTIATE_TEST_SUITE_P(
    MappedBench, BenchLost,
    ::testing::Values(
        LossCase{"untouched", [](const std::string&, BenchLayout&) {}, ""},
        LossCase{"of_another_mode", [](const std::string& path, BenchLayout&) { ::chmod(path.c_str(), 0644); }, ""},
        LossCase{"removed", [](const std::string& path, BenchLayout&) { ::unlink(path.c_str()); }, "was removed"},
        LossCase{"replaced_by_another_bench",
                 [](const std::string& path, BenchLayout&) {
                     const std::string other = path + ".other";
                     BenchFile::open(other, powerOnDemo);
                     ::rename(other.c_str(), path.c_str());
                 },
                 "was removed or replaced"},
        LossCase{"cut_short", [](const std::string& path, BenchLayout&) { ::truncate(path.c_str(), 0); },
                 "was cut short to 0 bytes"},
        LossCase{"damaged",
                 [](const std::string&, BenchLayout& layout) { layout.bench.lpt2.module_count = 1u << 20; },
                 "was damaged (LPT2 holds 1048576 modules, more than a port's 64)"},
        LossCase{"a_lock_of_garbage",
                 [](const std::string&, BenchLayout& layout) { std::memset(&layout.lock, 0x41, sizeof layout.lock); },
                 "was damaged (its lock fails)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A lock that fails, as a damaged one does, is no reason to wait a second for the check.
TEST(MappedBench, ALockThatFailsMakesTheCheckDueAtOnce)
{
    TempDir dir;
    BenchFile::Opened opened = BenchFile::open(dir.file("bench"), powerOnDemo);
    ASSERT_TRUE(opened.file) << opened.problem;
    BenchLayout& layout = opened.file->layout();
    MappedBench bench(std::move(opened.file));
    std::memset(&layout.lock, 0x41, sizeof layout.lock);
    int error = 0;
    EXPECT_FALSE(bench.lock(error, 0ms));
    EXPECT_EQ(error, EINVAL);
    EXPECT_TRUE(bench.checkDue(MappedBench::checkClockNs()));
}

// A byte of 138 where a module's state lies is damage that the access meeting it shows: the bench's check
// is due then, not a second on, and finds it.
TEST(MappedBench, ADamagedByteIsSeenAtTheAccessThatMeetsIt)
{
    TempDir dir;
    BenchFile::Opened opened = BenchFile::open(dir.file("bench"), powerOnDemo);
    ASSERT_TRUE(opened.file) << opened.problem;
    BenchLayout& layout = opened.file->layout();
    MappedBench bench(std::move(opened.file));
    const std::int64_t now = MappedBench::checkClockNs();
    std::memset(&layout.bench.lpt1.modules[0].running, 138, 1);
    EXPECT_FALSE(bench.checkDue(now));

    int error = 0;
    ASSERT_TRUE(bench.lock(error, 1s));
    EXPECT_EQ(bench.bench().lpt1().read(QX580_LPT1_BASE), QX580_UNDRIVEN);
    bench.unlock();
    ASSERT_TRUE(bench.checkDue(now));
    EXPECT_EQ(bench.lost(now), "was damaged (LPT1 holds a line level or a module's state that is neither 0 nor 1)");
}

namespace {

// The id of a thread that has ended.
pid_t endedThread()
{
    pid_t id = 0;
    std::thread([&id] { id = ::gettid(); }).join();
    return id;
}

} // namespace

// A lock whose word names a thread that no longer exists, never freed at its death (a copy of a held
// bench put back): waited for as long as the longest wait, then broken for good, and the bench is made
// anew at its path. A holder that lives is only waited for (AHolderThatKeepsTheLockIsWaitedForABoundedTime).
TEST(MappedBench, ALockHeldByAThreadThatNoLongerExistsIsBrokenAndTheBenchMadeAnew)
{
    TempDir dir;
    const std::string path = dir.file("bench");
    BenchFile::Opened opened = BenchFile::open(path, powerOnDemo);
    ASSERT_TRUE(opened.file) << opened.problem;
    BenchLayout& layout = opened.file->layout();
    MappedBench bench(std::move(opened.file));
    const pid_t gone = endedThread();
    layout.lock.__data.__lock = gone;
    layout.lock.__data.__owner = gone;

    int error = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(bench.lock(error, 100ms));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(error, ENOTRECOVERABLE);
    EXPECT_GE(waited, 500ms) << "the longest wait of all";
    EXPECT_TRUE(bench.checkDue(MappedBench::checkClockNs())) << "at once";
    EXPECT_FALSE(bench.lock(error, 100ms)) << "and no second wait";
    EXPECT_EQ(error, ENOTRECOVERABLE);
    const std::string why = "its lock is held by thread " + std::to_string(gone) + ", which no longer exists";
    EXPECT_EQ(bench.lost(MappedBench::checkClockNs()), "was damaged (" + why + ")");

    BenchFile::Opened anew = BenchFile::open(path, powerOnDemo, &bench.file());
    ASSERT_TRUE(anew.file) << anew.problem;
    EXPECT_EQ(anew.note, path + " was damaged (" + why + "); a new bench is made there");
    MappedBench made(std::move(anew.file));
    ASSERT_TRUE(made.lock(error, 0ms));
    made.unlock();
    EXPECT_EQ(BenchFile::open(path, powerOnDemo, &bench.file()).note, "") << "only the condemned file is replaced";
}
