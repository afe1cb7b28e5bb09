// The real kernel calls' claim: its deadline holds whatever signal mask and dispositions the program was
// started with.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "TempDir.h"
#include "driver/linux/SystemKernelCalls.h"

using namespace std::chrono_literals;

// A second holder of the lock on the device file, as another program of ours in the middle of an
// action, while the claiming thread blocks every real-time signal (a parent's mask, which a program
// inherits): the wait for the lock must still end at its bound, given up, and the mask be as it was.
TEST(SystemKernelCalls, AClaimWithItsSignalBlockedEndsAtItsBound)
{
    TempDir dir;
    const std::string path = dir.file("parport");
    writeFile(path, "");
    const int holder = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    const int claimer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_GE(claimer, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    std::promise<int> claimed;
    std::future<int> result = claimed.get_future();
    bool stillBlocked = false;
    std::thread claiming([&] {
        sigset_t realTime;
        sigemptyset(&realTime);
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
            sigaddset(&realTime, signal);
        pthread_sigmask(SIG_BLOCK, &realTime, nullptr);
        SystemKernelCalls kernel;
        const int got = kernel.claim(claimer, 20ms, 20ms);
        sigset_t after;
        pthread_sigmask(SIG_BLOCK, nullptr, &after);
        stillBlocked = true;
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
            stillBlocked = stillBlocked && sigismember(&after, signal) == 1;
        claimed.set_value(got);
    });
    const bool back = result.wait_for(2s) == std::future_status::ready;
    ::flock(holder, LOCK_UN); // frees a claim that never gave up, so that the test ends
    claiming.join();
    EXPECT_TRUE(back) << "the claim was not back within 2 s; its bound is 20 ms";
    EXPECT_EQ(result.get(), -ETIMEDOUT) << "the claim gave up";
    EXPECT_TRUE(stillBlocked) << "the thread's mask is as it was";
    ::close(holder);
    ::close(claimer);
}

// Started by a parent that ignores every signal (env --ignore-signal), as a program inherits that: the
// claim takes an ignored real-time signal for its deadline and gives up at its bound. A process of its
// own, since the signal is chosen once, at a process's first claim; SIGALRM ends one that never does.
TEST(SystemKernelCallsDeathTest, AClaimStartedWithEveryRealTimeSignalIgnoredEndsAtItsBound)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
                std::signal(signal, SIG_IGN);
            char path[] = "/tmp/qx580-claim-XXXXXX";
            const int holder = ::mkstemp(path);
            const int claimer = ::open(path, O_RDWR | O_CLOEXEC);
            ::unlink(path);
            if (holder < 0 || claimer < 0 || ::flock(holder, LOCK_EX) != 0)
                ::_exit(2);
            ::alarm(2); // its bound is 20 ms
            SystemKernelCalls kernel;
            ::_exit(kernel.claim(claimer, 20ms, 20ms) == -ETIMEDOUT ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
