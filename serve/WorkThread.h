// WorkThread: the server's one thread for work that may wait on the hardware, one job at a time in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The driver libraries are called from this thread alone, as they would be from a program of one
// thread; the sockets' thread hands it jobs and takes each one's end back through a descriptor that its
// poll() watches, so that a job that waits for a port another program holds keeps no answer waiting
// that needs no port.
class WorkThread {
public:
    using Job = std::function<void()>;

    WorkThread();
    // The jobs not yet begun are dropped; the one that runs ends first.
    ~WorkThread();
    WorkThread(const WorkThread&) = delete;
    WorkThread& operator=(const WorkThread&) = delete;

    // `work` runs on this thread, after every job posted before it; then `done` runs on the thread
    // that calls finish().
    void post(Job work, Job done);
    // Readable while jobs that have run wait for finish().
    int fd() const { return wakeFd_; }
    // Runs the `done` of each job that has run since the last call.
    void finish();

private:
    void run();

    int wakeFd_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::pair<Job, Job>> queue_;
    std::vector<Job> finished_;
    bool stopping_ = false;
    std::thread thread_;
};
