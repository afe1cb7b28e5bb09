// StderrCapture: standard error into a memory file while it lives, so that the driver's lines can be read.
#pragma once

#include <string>
#include <sys/mman.h>
#include <unistd.h>

class StderrCapture {
public:
    StderrCapture() : file_(memfd_create("stderr", 0)), saved_(dup(STDERR_FILENO)) { dup2(file_, STDERR_FILENO); }
    ~StderrCapture()
    {
        dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        ::close(file_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string text() const
    {
        std::string all;
        char buffer[512];
        ssize_t got;
        while ((got = pread(file_, buffer, sizeof buffer, static_cast<off_t>(all.size()))) > 0)
            all.append(buffer, static_cast<std::size_t>(got));
        return all;
    }

private:
    int file_;
    int saved_;
};
