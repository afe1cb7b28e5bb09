// FileSizeLimit: a full disk for a test, as a file-size limit gives it: a write stops at the byte it says.
#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, SIGXFSZ is ignored, as qx580ctl has it, so that a write beyond the limit fails with
// EFBIG; set(RLIM_INFINITY) gives the space back.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        set(bytes);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    void set(rlim_t bytes)
    {
        const rlimit limit{bytes, before_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    rlimit before_{};
    void (*previous_)(int) = nullptr;
};
