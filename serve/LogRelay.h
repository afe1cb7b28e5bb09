// LogRelay: standard error taken over for the server's life, its lines written on without ever blocking.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

// Every line that any part of the program writes on the descriptor (the server's log, the driver
// library's lines) goes through a pipe to a thread of the relay's own, which the pipe never keeps
// waiting: it holds lines up to Backlog for an output that takes none now (a pipe nobody reads, a
// terminal stopped with Ctrl+S), drops those beyond and counts them, and says once how many were lost
// when the output takes lines again. Where no pipe can be had, the descriptor stays as it was.
class LogRelay {
public:
    // Lines held for an output that takes none now.
    static constexpr std::size_t Backlog = 64 * 1024;

    // `program` begins the line that tells of lost lines.
    explicit LogRelay(std::string program, int fd = STDERR_FILENO);
    // The descriptor as it was, once the thread has written on what the output takes within a moment.
    ~LogRelay();
    LogRelay(const LogRelay&) = delete;
    LogRelay& operator=(const LogRelay&) = delete;

private:
    void run();
    // A chunk from the pipe, its whole lines into the backlog.
    void take(std::string_view chunk);
    void hold(const std::string& line);
    // What the output takes now; false where it has failed for good (its reader has gone).
    bool writeSome();
    void flushBriefly();

    const std::string program_;
    const int fd_;
    // The descriptor as it was, to give back; the output that the thread writes on, non-blocking.
    int saved_ = -1;
    int output_ = -1;
    bool outputIsSocket_ = false;
    int pipe_ = -1;
    std::string partial_;
    std::string backlog_;
    long long lost_ = 0;
    std::thread thread_;
};
