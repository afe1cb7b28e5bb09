// WorkThread: a queue under one mutex, and an eventfd that counts the jobs run for the sockets' poll().
#include "serve/WorkThread.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

// Counter starts at 0; non-blocking, so finish's read never waits.
WorkThread::WorkThread() : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), thread_([this] { run(); }) {}

// Queued jobs are dropped unrun and their callbacks never called; a job already running completes
// before join.
WorkThread::~WorkThread()
{
    {
        const std::lock_guard lock(mutex_);
        queue_.clear();
        stopping_ = true;
    }
    posted_.notify_one();
    thread_.join();
    ::close(wakeFd_);
}

void WorkThread::post(Job work, Job done)
{
    {
        const std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(work), std::move(done));
    }
    posted_.notify_one();
}

void WorkThread::finish()
{
    std::uint64_t count = 0;
    // The read takes and zeroes the count, or fails at once when it is zero; the callbacks are
    // taken anyway.
    [[maybe_unused]] const ssize_t got = ::read(wakeFd_, &count, sizeof count);
    std::vector<Job> finished;
    {
        const std::lock_guard lock(mutex_);
        finished.swap(finished_);
    }
    // Run on the caller's thread, outside the lock.
    for (const Job& done : finished)
        done();
}

void WorkThread::run()
{
    for (;;) {
        std::pair<Job, Job> job;
        {
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs outside the lock, so posting never waits on a slow port.
        job.first();
        {
            const std::lock_guard lock(mutex_);
            // Queued before the eventfd write, so a finish that the write wakes finds it.
            finished_.push_back(std::move(job.second));
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t put = ::write(wakeFd_, &one, sizeof one);
    }
}
