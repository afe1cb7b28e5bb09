// FaultShim: preloaded into a saver to fail the reads of one file past an offset, as a bad sector would
// (QX_FAULT_READ_PATH, QX_FAULT_READ_AFTER), to end the process at any umask call (QX_FAULT_NO_UMASK), and
// to refuse every lock as a file system without locks does (QX_FAULT_NO_LOCKS).
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    const char* path = std::getenv("QX_FAULT_READ_PATH");
    const char* after = std::getenv("QX_FAULT_READ_AFTER");
    struct stat open {}, named {};
    if (path && after && ::fstat(fd, &open) == 0 && ::stat(path, &named) == 0 && open.st_dev == named.st_dev &&
        open.st_ino == named.st_ino) {
        const off_t limit = std::atoll(after);
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= limit) {
            errno = EIO;
            return -1;
        }
        if (static_cast<off_t>(count) > limit - at)
            count = static_cast<size_t>(limit - at);
    }
    return real(fd, buffer, count);
}

extern "C" mode_t umask(mode_t mask)
{
    static const auto real = next<mode_t (*)(mode_t)>("umask");
    if (std::getenv("QX_FAULT_NO_UMASK"))
        ::_exit(86);
    return real(mask);
}

extern "C" int flock(int fd, int operation)
{
    static const auto real = next<int (*)(int, int)>("flock");
    if (std::getenv("QX_FAULT_NO_LOCKS")) {
        errno = ENOLCK; // as NFS gives when its lock service cannot be reached
        return -1;
    }
    return real(fd, operation);
}
