// FaultShim: preloaded into a saver to fail the reads of one file past an offset, as a bad sector would
// (QX_FAULT_READ_PATH, QX_FAULT_READ_AFTER), to end the process at any umask call (QX_FAULT_NO_UMASK), and
// to refuse every lock as a file system without locks does (QX_FAULT_NO_LOCKS); preloaded into a simulated
// program to give the files of one folder no room, as a full tmpfs does (QX_FAULT_FULL_DIR).
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Whether the open file lies in the folder that QX_FAULT_FULL_DIR names.
bool inFullFolder(int fd)
{
    const char* folder = std::getenv("QX_FAULT_FULL_DIR");
    if (!folder)
        return false;
    char path[4096];
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    const std::size_t prefix = std::strlen(folder);
    return length > static_cast<ssize_t>(prefix) && std::strncmp(path, folder, prefix) == 0 && path[prefix] == '/';
}

} // namespace

// A full tmpfs gives a size without room, and the first store into a mapped page beyond what it holds ends
// the program with SIGBUS; here the size is not set at all, which ends it the same way.
extern "C" int ftruncate(int fd, off_t length)
{
    static const auto real = next<int (*)(int, off_t)>("ftruncate");
    return inFullFolder(fd) ? 0 : real(fd, length);
}

// Room asked for ahead is refused, as a full file system refuses it.
extern "C" int posix_fallocate(int fd, off_t offset, off_t length)
{
    static const auto real = next<int (*)(int, off_t, off_t)>("posix_fallocate");
    return inFullFolder(fd) ? ENOSPC : real(fd, offset, length);
}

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
