// BenchFile: a new bench is made whole beside its place and then linked there, so that no program
// ever maps half of one; a file is mapped only once its owner, mode, size and header are right.
#include "driver/sim/BenchFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t Size = sizeof(BenchLayout);

std::string failure(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

BenchLayout* map(int fd)
{
    void* memory = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<BenchLayout*>(memory);
}

// The header and the lock of a bench in zeroed memory, then its power-on.
void makeLayout(BenchLayout& layout, const BenchFile::PowerOn& powerOn)
{
    std::memcpy(layout.magic, BenchFile::Magic, sizeof layout.magic);
    layout.version = BenchFile::Version;
    layout.size = Size;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&layout.lock, &attributes);
    pthread_mutexattr_destroy(&attributes);
    powerOn(layout);
}

std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// What makes the file no bench of this library, empty when it is one. Only its header is read before
// its size is known to be right.
std::string mismatch(int fd, const struct stat& status)
{
    if (static_cast<std::size_t>(status.st_size) != Size)
        return "of another size (" + std::to_string(status.st_size) + " bytes, not " + std::to_string(Size) + ")";
    if ((status.st_mode & 07777) != 0600)
        return "of mode " + octal(status.st_mode) + ", not 0600";
    BenchLayout header{};
    constexpr std::size_t HeaderSize = offsetof(BenchLayout, lock);
    if (::pread(fd, &header, HeaderSize, 0) != static_cast<ssize_t>(HeaderSize) ||
        std::memcmp(header.magic, BenchFile::Magic, sizeof header.magic) != 0)
        return "not a bench";
    if (header.version != BenchFile::Version)
        return "of version " + std::to_string(header.version) + ", not " + std::to_string(BenchFile::Version);
    if (header.size != Size)
        return "of another size";
    return {};
}

// Makes a whole bench beside `path` and puts it there: over the file there when `replace`, else only
// where there is none. False with an empty `problem` when another program put one there first.
bool makeAt(const std::string& path, bool replace, const BenchFile::PowerOn& powerOn, std::string& problem)
{
    std::string temporary = path + ".XXXXXX";
    const Descriptor file{::mkostemp(temporary.data(), O_CLOEXEC)};
    if (file.fd < 0) {
        problem = failure("cannot make a bench beside", path);
        return false;
    }
    // 0600 whatever the umask, or the file would not pass its own check
    BenchLayout* layout = ::fchmod(file.fd, 0600) == 0 && ::ftruncate(file.fd, Size) == 0 ? map(file.fd) : nullptr;
    if (layout) {
        makeLayout(*layout, powerOn);
        ::munmap(layout, Size);
    }
    const bool placed =
        layout && (replace ? ::rename(temporary.c_str(), path.c_str()) : ::link(temporary.c_str(), path.c_str())) == 0;
    const int error = errno;
    if (!placed || !replace)
        ::unlink(temporary.c_str());
    errno = error;
    if (!placed && error != EEXIST)
        problem = failure("cannot make a bench at", path);
    return placed;
}

bool stillAt(const std::string& path, const struct stat& opened)
{
    struct stat now {};
    return ::lstat(path.c_str(), &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino;
}

} // namespace

BenchFile::Opened BenchFile::open(const std::string& path, const PowerOn& powerOn)
{
    Opened opened;
    // Another program may make or replace the file between two steps of this one: a few rounds then.
    for (int round = 0; round < 8; ++round) {
        const Descriptor file{::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        if (file.fd < 0 && errno == ENOENT) {
            if (!makeAt(path, false, powerOn, opened.problem) && !opened.problem.empty())
                return opened;
            continue; // to open what is there now, this program's bench or another's
        }
        struct stat status {};
        if (file.fd < 0 || ::fstat(file.fd, &status) != 0) {
            opened.problem = errno == ELOOP ? path + " is a symbolic link" : failure("cannot open", path);
            return opened;
        }
        if (!S_ISREG(status.st_mode)) {
            opened.problem = path + " is not a regular file";
            return opened;
        }
        if (status.st_uid != ::geteuid()) {
            opened.problem = path + " belongs to user " + std::to_string(status.st_uid);
            return opened;
        }
        const std::string kind = mismatch(file.fd, status);
        if (kind.empty()) {
            if (BenchLayout* layout = map(file.fd))
                opened.file.reset(new BenchFile(layout));
            else
                opened.problem = failure("cannot map", path);
            return opened;
        }
        // Replaced under a lock on the old file, and only while that is still the one at `path`, so
        // that two programs that start together replace it once. Closing the file frees the lock.
        if (::flock(file.fd, LOCK_EX) == 0 && stillAt(path, status)) {
            if (!makeAt(path, true, powerOn, opened.problem))
                return opened;
            opened.note = path + " was " + kind + "; a new bench is made there";
        }
    }
    opened.problem = path + " keeps changing under this program";
    return opened;
}

std::unique_ptr<BenchFile> BenchFile::makePrivate(const PowerOn& powerOn)
{
    void* memory = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    auto* layout = static_cast<BenchLayout*>(memory);
    makeLayout(*layout, powerOn);
    return std::unique_ptr<BenchFile>(new BenchFile(layout));
}

BenchFile::~BenchFile() { ::munmap(layout_, Size); }
