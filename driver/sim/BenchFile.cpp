// BenchFile: a new bench is made whole beside its place, its room taken before it is mapped, and then
// linked there, so that no program ever maps half of one; a file is mapped only once its owner, mode,
// size, header and content are right, and only a bench of this library is ever put aside for a new one.
#include "driver/sim/BenchFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "driver/sim/BenchClock.h"
#include "driver/sim/BusErrorGuard.h"
#include "port/SimBenchLib.h"

namespace {

constexpr std::size_t Size = sizeof(BenchLayout);
constexpr std::size_t HeaderSize = offsetof(BenchLayout, lock);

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

// Robust and shared between processes.
void makeLock(pthread_mutex_t& lock)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&lock, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

// The kind that the C library records in the lock of every bench; a lock of another kind fails, or serves
// neither processes nor a holder that dies.
int benchLockKind()
{
    static const int kind = [] {
        pthread_mutex_t lock;
        makeLock(lock);
        const int made = lock.__data.__kind;
        pthread_mutex_destroy(&lock);
        return made;
    }();
    return kind;
}

// The header and the lock of a bench in zeroed memory, then its power-on.
void makeLayout(BenchLayout& layout, const BenchFile::PowerOn& powerOn)
{
    std::memcpy(layout.magic, BenchFile::Magic, sizeof layout.magic);
    layout.version = BenchFile::Version;
    layout.size = Size;
    makeLock(layout.lock);
    powerOn(layout);
}

std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string busDamage(const qx580_bus& bus, const char* name)
{
    switch (qx580_bus_fault(&bus)) {
    case QX580_BUS_SOUND:
        return {};
    case QX580_BUS_TOO_MANY_MODULES:
        return std::string(name) + " holds " + std::to_string(bus.module_count) + " modules, more than a port's " +
               std::to_string(QX580_BUS_MODULES);
    case QX580_BUS_BAD_LEVEL:
        break;
    }
    return std::string(name) + " holds a line level or a module's state that is neither 0 nor 1";
}

// What makes the file no bench that serves as it is, empty when it serves. `ours` tells whether it
// is a bench of this library at all: one of any version has its magic. An empty file is taken as one
// too: every version made a bench whole before it put it in place, so no bench was ever empty, but a
// crash of the machine can leave one so, and an empty file holds nothing to lose.
std::string mismatch(int fd, const struct stat& status, bool& ours)
{
    ours = true;
    if (status.st_size == 0)
        return "empty";
    BenchLayout content{};
    const ssize_t got = ::pread(fd, &content, Size, 0);
    if (got < static_cast<ssize_t>(sizeof content.magic) ||
        std::memcmp(content.magic, BenchFile::Magic, sizeof content.magic) != 0) {
        ours = false;
        return "not a bench";
    }
    const std::string otherSize =
        "of another size (" + std::to_string(status.st_size) + " bytes, not " + std::to_string(Size) + ")";
    if (got < static_cast<ssize_t>(HeaderSize))
        return otherSize;
    if (content.version != BenchFile::Version)
        return "of version " + std::to_string(content.version) + ", not " + std::to_string(BenchFile::Version);
    if (static_cast<std::size_t>(status.st_size) != Size || got != static_cast<ssize_t>(Size))
        return otherSize;
    if (content.size != Size)
        return "of another size";
    if ((status.st_mode & 07777) != 0600)
        return "of mode " + octal(status.st_mode) + ", not 0600";
    if (const std::string damage = BenchFile::damage(content); !damage.empty())
        return "damaged (" + damage + ")";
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
    // 0600 whatever the umask, or the file would not pass its own check. The room is taken before the
    // file is mapped: a file system that is full gives a size without room (tmpfs), and the first store
    // into the mapping would end the program.
    int error = ::fchmod(file.fd, 0600) == 0 ? ::posix_fallocate(file.fd, 0, Size) : errno;
    BenchLayout* layout = error == 0 ? map(file.fd) : nullptr;
    if (error == 0 && !layout)
        error = errno;
    if (layout) {
        makeLayout(*layout, powerOn);
        ::munmap(layout, Size);
    }
    const bool placed =
        layout && (replace ? ::rename(temporary.c_str(), path.c_str()) : ::link(temporary.c_str(), path.c_str())) == 0;
    if (layout && !placed)
        error = errno;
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

BenchFile::Opened BenchFile::open(const std::string& path, const PowerOn& powerOn, const BenchFile* condemned)
{
    const auto condemnedHere = [condemned](const struct stat& status) {
        return condemned && !condemned->condemned_.empty() && condemned->isAt(status);
    };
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
        bool ours = true;
        std::string kind = mismatch(file.fd, status, ours);
        if (kind.empty() && condemnedHere(status))
            kind = "damaged (" + condemned->condemned_ + ")";
        if (!ours) {
            opened.problem = path + " is not a simulated bench and is left as it is";
            return opened;
        }
        if (kind.empty()) {
            if (BenchLayout* layout = map(file.fd)) {
                BusErrorGuard::guard(layout, Size);
                opened.file.reset(new BenchFile(layout, {path, status.st_dev, status.st_ino}));
            } else
                opened.problem = failure("cannot map", path);
            return opened;
        }
        // Replaced under a lock on the old file, and only while that is still the one at `path`, so
        // that two programs that start together replace it once. Closing the file frees the lock. A
        // second look first: the content was read while programs may write it, as a power-cycle does.
        const bool replace = ::flock(file.fd, LOCK_EX) == 0 && stillAt(path, status) &&
                             (!mismatch(file.fd, status, ours).empty() || condemnedHere(status));
        if (replace) {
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
    return std::unique_ptr<BenchFile>(new BenchFile(layout, {}));
}

std::string BenchFile::damage(const BenchLayout& layout)
{
    if (layout.lock.__data.__kind != benchLockKind())
        return "its lock is of another kind";
    if (!(std::fabs(layout.ppm) <= SimBenchMaxPpm))
        return "its crystal error is " + std::to_string(layout.ppm) + " ppm";
    if (layout.poweringOn > 1)
        return "its power-on mark is " + std::to_string(layout.poweringOn);
    if (layout.powerOnNs > BenchClock::monotonicNs())
        return "its power-on lies ahead of the system's clock";
    const std::string lpt1 = busDamage(layout.bench.lpt1, "LPT1");
    return lpt1.empty() ? busDamage(layout.bench.lpt2, "LPT2") : lpt1;
}

std::string BenchFile::lostFromPath() const
{
    if (identity_.path.empty())
        return {};
    struct stat now {};
    if (::lstat(identity_.path.c_str(), &now) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "was removed" : ""; // else none may reach it: it stays
    if (now.st_dev != identity_.device || now.st_ino != identity_.inode)
        return "was removed or replaced";
    if (static_cast<std::size_t>(now.st_size) < Size)
        return "was cut short to " + std::to_string(now.st_size) + " bytes";
    return {};
}

bool BenchFile::isAt(const struct stat& status) const
{
    return !identity_.path.empty() && status.st_dev == identity_.device && status.st_ino == identity_.inode;
}

BenchFile::~BenchFile()
{
    if (identity_.path.empty() || BusErrorGuard::unguard(layout_))
        ::munmap(layout_, Size);
}
