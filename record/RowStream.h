// RowStream: output on a file descriptor that writes what it holds at each flush, whole or, in a file, not at all.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

// What is put in waits until a flush and then goes out in one write. A write that a full disk (or a
// file-size limit) cuts short is taken back where the descriptor is a regular file that it ends, so
// that a record never ends in part of a line; and after the first failure nothing more is written, so
// that nothing is written twice when space comes back.
class RowStreamBuf final : public std::streambuf {
public:
    explicit RowStreamBuf(int fd) : fd_(fd) {}
    // The error number of the first failed write, 0 while none failed.
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    // Sets errno to error() when it fails, also when an earlier write had.
    int sync() override;

private:
    void takeBack(std::size_t written);

    int fd_;
    std::string pending_;
    int error_ = 0;
};

class RowStream final : public std::ostream {
public:
    // On `fd`, which it closes with close() or when destroyed where `owned`.
    RowStream(int fd, bool owned);
    ~RowStream() override;
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // The error number of the first failed write or close, 0 while none failed.
    int error() const { return closeError_ ? closeError_ : buffer_.error(); }
    // Flushes and closes an owned descriptor: false when anything failed.
    bool close();

private:
    RowStreamBuf buffer_;
    int fd_;
    bool owned_;
    int closeError_ = 0;
};
