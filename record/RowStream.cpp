// RowStream: write(2) until done, with a cut-short write taken back by ftruncate.
#include "record/RowStream.h"

#include <cerrno>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Nothing is buffered in the streambuf itself, so each character lands here and joins pending_; an
// eof argument adds nothing, and the not_eof return keeps the stream from going bad, since
// failures are reported only at sync.
RowStreamBuf::int_type RowStreamBuf::overflow(int_type c)
{
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        pending_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
}

std::streamsize RowStreamBuf::xsputn(const char* text, std::streamsize count)
{
    pending_.append(text, static_cast<std::size_t>(count));
    return count;
}

// pending_ goes out in as many writes as it takes: a short write goes on from where it stopped,
// EINTR is retried and EAGAIN waits in poll; once error_ is set the loop never runs again, so
// later rows are dropped.
int RowStreamBuf::sync()
{
    std::size_t written = 0;
    while (!error_ && written < pending_.size()) {
        const ssize_t n = ::write(fd_, pending_.data() + written, pending_.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd_, POLLOUT, 0}; // a descriptor that another program made non-blocking
            ::poll(&ready, 1, -1);
        } else if (!(n < 0 && errno == EINTR)) {
            // A write that returns 0 sets no errno, so it is counted as EIO.
            error_ = n < 0 ? errno : EIO;
            takeBack(written);
        }
    }
    // Cleared on failure too, so a later flush never writes these bytes a second time.
    pending_.clear();
    if (error_)
        errno = error_;
    return error_ ? -1 : 0;
}

// With 30 bytes of a 50-byte row written and the offset and size both at 1030, the file is cut
// back to 1000 and the offset set there; otherwise the file is left as it is.
void RowStreamBuf::takeBack(std::size_t written)
{
    struct stat info {};
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    const auto part = static_cast<off_t>(written);
    // only where those bytes are still the file's last: no other writer has added after them
    if (part > 0 && end >= part && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == end &&
        ::ftruncate(fd_, end - part) == 0)
        ::lseek(fd_, end - part, SEEK_SET);
}

RowStream::RowStream(int fd, bool owned) : std::ostream(&buffer_), buffer_(fd), fd_(fd), owned_(owned) {}

RowStream::~RowStream()
{
    flush();
    if (owned_ && fd_ >= 0)
        ::close(fd_);
}

bool RowStream::close()
{
    flush();
    // The descriptor is marked -1 before close, so the destructor never closes it again; an EINTR
    // from close is not counted as a failure.
    if (owned_ && fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0 && errno != EINTR && !closeError_)
        closeError_ = errno;
    return error() == 0;
}
