// LogRelay: a pipe in place of the descriptor, drained by poll() on the relay's thread; the output is
// written without blocking: a description of its own opened O_NONBLOCK for a pipe or a terminal (never
// the one that the shell shares), MSG_DONTWAIT for a socket, and no more than PIPE_BUF at a time after
// poll() said it takes some.
#include "serve/LogRelay.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace {

// How long the relay's last lines may wait for an output that takes none, at the end.
constexpr std::chrono::milliseconds LastFlush{200};

// A description of the output's own, so that O_NONBLOCK changes nothing for the programs that share it;
// -1 where it cannot be had or is not needed (a file, which never keeps a write waiting for long).
int nonBlockingCopy(int fd, const struct stat& kind)
{
    if (!S_ISFIFO(kind.st_mode) && !S_ISCHR(kind.st_mode))
        return -1;
    return ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

} // namespace

LogRelay::LogRelay(std::string program, int fd) : program_(std::move(program)), fd_(fd)
{
    struct stat kind {};
    int ends[2];
    if (::fstat(fd_, &kind) != 0 || (saved_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 3)) < 0)
        return;
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ::close(std::exchange(saved_, -1));
        return;
    }
    outputIsSocket_ = S_ISSOCK(kind.st_mode);
    output_ = nonBlockingCopy(saved_, kind);
    if (output_ < 0)
        output_ = saved_;
    pipe_ = ends[0];
    ::dup2(ends[1], fd_);
    ::close(ends[1]);
    thread_ = std::thread([this] { run(); });
}

LogRelay::~LogRelay()
{
    if (saved_ < 0)
        return;
    // the pipe's last writer goes: the thread reads to its end, writes on what it can and ends
    ::dup2(saved_, fd_);
    thread_.join();
    ::close(pipe_);
    if (output_ != saved_)
        ::close(output_);
    ::close(saved_);
}

void LogRelay::run()
{
    bool writable = true;
    for (;;) {
        // the output only while there is something for it: a broken one would wake every poll
        pollfd watched[2] = {{pipe_, POLLIN, 0}, {writable && !backlog_.empty() ? output_ : -1, POLLOUT, 0}};
        if (::poll(watched, 2, -1) < 0)
            continue; // a signal
        if (watched[1].revents)
            writable = writeSome();
        if (watched[0].revents) {
            char chunk[PIPE_BUF];
            const ssize_t got = ::read(pipe_, chunk, sizeof chunk);
            if (got == 0) {
                if (!partial_.empty())
                    hold(std::exchange(partial_, {}) + "\n");
                break;
            }
            if (got > 0)
                take(std::string_view(chunk, static_cast<std::size_t>(got)));
        }
    }
    if (writable)
        flushBriefly();
}

void LogRelay::take(std::string_view chunk)
{
    partial_ += chunk;
    std::size_t start = 0;
    for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1)
        hold(partial_.substr(start, end + 1 - start));
    partial_.erase(0, start);
    if (partial_.size() >= Backlog) // a line without end that would never fit: cut
        hold(std::exchange(partial_, {}) + "\n");
}

void LogRelay::hold(const std::string& line)
{
    const std::string note =
        lost_ ? program_ + ": " + std::to_string(lost_) + " lines of this log lost, its output full or stopped\n" : "";
    if (backlog_.size() + note.size() + line.size() > Backlog) {
        ++lost_;
        return;
    }
    backlog_ += note + line;
    lost_ = 0;
}

bool LogRelay::writeSome()
{
    const std::size_t size = std::min<std::size_t>(backlog_.size(), PIPE_BUF);
    const ssize_t put = outputIsSocket_ ? ::send(output_, backlog_.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL)
                                        : ::write(output_, backlog_.data(), size);
    if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        backlog_.clear(); // nobody reads it any more
        return false;
    }
    if (put > 0)
        backlog_.erase(0, static_cast<std::size_t>(put));
    return true;
}

void LogRelay::flushBriefly()
{
    if (lost_)
        hold({});
    const auto end = std::chrono::steady_clock::now() + LastFlush;
    while (!backlog_.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd watched{output_, POLLOUT, 0};
        if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0 || !writeSome())
            return;
    }
}
