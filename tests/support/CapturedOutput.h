// CapturedOutput: standard output as qx580ctl has it, on a file in memory that the test reads back.
#pragma once

#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "record/RowStream.h"

// Standard output as the program has it, a RowStream, on a file in memory that str() reads back.
class CapturedOutput {
public:
    CapturedOutput() : fd_(::memfd_create("qx580ctl-out", MFD_CLOEXEC)), stream(fd_, true) {}

    std::string str()
    {
        stream.flush();
        std::string text(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)), '\0');
        if (::pread(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
            return "(unreadable)";
        return text;
    }
    void clear()
    {
        stream.flush();
        (void)!::ftruncate(fd_, 0);
        ::lseek(fd_, 0, SEEK_SET);
    }

private:
    int fd_;

public:
    RowStream stream;
};
