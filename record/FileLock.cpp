// FileLock: fcntl's open-file locks over the whole length, from 0 to the end whatever it grows to.
#include "record/FileLock.h"

#include <cerrno>
#include <fcntl.h>

namespace {

struct flock wholeFile(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET; // l_start and l_len 0: the whole file
    return lock;
}

} // namespace

bool lockWholeFile(int fd)
{
    const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    struct flock lock = wholeFile(access == O_RDONLY ? F_RDLCK : F_WRLCK);
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 || (errno != EAGAIN && errno != EACCES);
}

bool lockedElsewhere(int fd)
{
    struct flock lock = wholeFile(F_WRLCK);
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}
