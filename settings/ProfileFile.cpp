// ProfileFile: non-blocking reads of regular files only, and a locked save by rename or, where it must, in place.
#include "settings/ProfileFile.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Another instance holds a settings file's lock only for the milliseconds of its save. One that hangs is
// waited for at most LockTries x LockPause, 5 s: the window saves at close, on its own thread, and must
// not hang there for good.
constexpr int LockTries = 500;
constexpr std::chrono::microseconds LockPause = std::chrono::milliseconds(10);
// The kernel's own bound on symbolic links in one path lookup (ELOOP after 40).
constexpr int MaxLinkHops = 40;
// A temporary name is one of 62^6: a hundred clashes in a row mean something other than chance.
constexpr int TempNameTries = 100;
// A save starts again only when another instance's save replaced the file meanwhile; a hundred in a row
// means saves without end, not a race.
constexpr int ReplacedTries = 100;

// One open file descriptor, closed with its owner; a lock taken on it ends with it.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

template <typename Call>
auto retried(Call call)
{
    decltype(call()) result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

std::optional<std::string> readAll(int fd, const struct stat& info)
{
    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = retried([&] { return ::read(fd, buffer, sizeof buffer); });
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return content;
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

bool pwriteAll(int fd, const char* data, std::size_t size, off_t at)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = retried([&] { return ::pwrite(fd, data + done, size - done, at + static_cast<off_t>(done)); });
        if (n == 0)
            errno = ENOSPC; // a regular file that takes no byte more has no room for it
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool isRegular(const std::string& path, struct stat& info)
{
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A FIFO or a device is refused before it is opened, and O_NONBLOCK covers one swapped in meanwhile.
Descriptor openRegular(const std::string& path, int flags, struct stat& info)
{
    if (!isRegular(path, info))
        return Descriptor();
    Descriptor fd(retried([&] { return ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC); }));
    if (fd && (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)))
        return Descriptor();
    return fd;
}

// The name still names this open file: no other save has replaced or removed it meanwhile.
bool stillNamed(const std::string& path, int fd)
{
    struct stat named {}, open {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

// The errno of a lock that the file system cannot give at all; a save there goes on without locks.
bool locksUnsupported() { return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL; }

// Waits for another instance's save, a bounded time; a file system without locks saves without.
bool lockExclusive(int fd)
{
    for (int attempt = 0; attempt < LockTries; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || locksUnsupported())
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        ::usleep(static_cast<useconds_t>(LockPause.count()));
    }
    return false;
}

// Permission bits that forbid writing count also for root, who would otherwise pass access().
bool mayWrite(const std::string& path, const struct stat& info)
{
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return false;
    }
    return ::access(path.c_str(), W_OK) == 0;
}

const std::string TempMark = ".save-";
constexpr std::string_view TempLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t TempLetterCount = 6;

std::string tempName(const std::filesystem::path& target)
{
    thread_local std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<std::size_t> letter(0, TempLetters.size() - 1);
    std::string name = target.string() + TempMark;
    for (std::size_t i = 0; i < TempLetterCount; ++i)
        name += TempLetters[letter(random)];
    return name;
}

bool isTempName(const std::string& name, const std::string& targetName)
{
    const std::string prefix = targetName + TempMark;
    return name.size() == prefix.size() + TempLetterCount && name.starts_with(prefix) &&
           name.find_first_not_of(TempLetters, prefix.size()) == std::string::npos;
}

// Temporary files of killed saves: each save holds a lock on its own while it exists, so one that can be
// locked belongs to no save in progress.
void removeLeftovers(const std::filesystem::path& target)
{
    std::error_code error;
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const std::string targetName = target.filename().string();
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!isTempName(name, targetName))
            continue;
        const std::string path = it->path().string();
        const Descriptor fd(retried([&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
        if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && stillNamed(path, fd.get()))
            ::unlink(path.c_str());
    }
}

enum class Outcome { Saved, Failed, WriteInPlace };

bool noSpace() { return errno == ENOSPC || errno == EDQUOT; }

// A temporary file under a name of its own, locked before anyone else may lock it; nullopt with errno set.
std::optional<std::pair<Descriptor, std::string>> namedTemp(const std::filesystem::path& target)
{
    for (int attempt = 0; attempt < TempNameTries; ++attempt) {
        std::string name = tempName(target);
        Descriptor fd(retried([&] { return ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666); }));
        if (!fd && errno == EEXIST)
            continue;
        if (!fd)
            return std::nullopt;
        // a file that cannot be locked is of no use, and must not stay behind as a leftover
        if (retried([&] { return ::flock(fd.get(), LOCK_EX); }) != 0 && !locksUnsupported()) {
            const int error = errno;
            ::unlink(name.c_str());
            errno = error;
            return std::nullopt;
        }
        // a concurrent clean-up may have taken it between the open and the lock
        if (stillNamed(name, fd.get()))
            return std::pair(std::move(fd), std::move(name));
    }
    errno = EEXIST;
    return std::nullopt;
}

// Gives an unnamed file a temporary name; false where the file system or a missing /proc refuses it.
bool linkTemp(int fd, const std::filesystem::path& target, std::string& name)
{
    if (::flock(fd, LOCK_EX) != 0 && !locksUnsupported())
        return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < TempNameTries; ++attempt) {
        name = tempName(target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Mode, owner and group of the file it replaces; a new file keeps the mode the umask gave it.
// WriteInPlace where the owner or group cannot be given: the file must not be taken from its owner.
Outcome takeOver(int fd, const struct stat* existing)
{
    if (!existing)
        return Outcome::Saved;
    struct stat made {};
    if (::fstat(fd, &made) != 0)
        return Outcome::Failed;
    if ((made.st_uid != existing->st_uid || made.st_gid != existing->st_gid) &&
        ::fchown(fd, existing->st_uid, existing->st_gid) != 0)
        return Outcome::WriteInPlace;
    return ::fchmod(fd, existing->st_mode & 07777) == 0 ? Outcome::Saved : Outcome::Failed;
}

std::string folderOf(const std::filesystem::path& target)
{
    return target.parent_path().empty() ? "." : target.parent_path().string();
}

// The whole content in the temporary file, synced, with the owner and mode of the file it replaces.
Outcome fill(int fd, const std::string& content, const struct stat* existing)
{
    if (const Outcome owned = takeOver(fd, existing); owned != Outcome::Saved)
        return owned;
    return pwriteAll(fd, content.data(), content.size(), 0) && ::fsync(fd) == 0 ? Outcome::Saved : Outcome::Failed;
}

// The complete temporary file takes the target's name; it is removed if it cannot.
Outcome renameOver(const std::string& name, const std::filesystem::path& target)
{
    if (::rename(name.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(name.c_str());
        errno = error;
        return Outcome::Failed;
    }
    // The rename has landed, so the save has: a folder that cannot be synced (no read permission) is
    // no reason to report it failed.
    if (const Descriptor directory(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); directory)
        (void)::fsync(directory.get());
    return Outcome::Saved;
}

// Through a file that has no name until it is complete, so that a killed save leaves nothing behind;
// nullopt where the file system gives no such file or cannot name it, so that a named one serves.
std::optional<Outcome> replaceThroughUnnamed(const std::filesystem::path& target, const std::string& content,
                                             const struct stat* existing)
{
    const std::string folder = folderOf(target);
    const Descriptor fd(retried([&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666); }));
    if (!fd) {
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return Outcome::WriteInPlace;
        if (noSpace())
            return Outcome::Failed;
        return std::nullopt;
    }
    if (const Outcome filled = fill(fd.get(), content, existing); filled != Outcome::Saved)
        return filled;
    std::string name;
    if (!linkTemp(fd.get(), target, name))
        return std::nullopt;
    return renameOver(name, target);
}

// Through a temporary file under a name of its own from the start, locked so that no clean-up takes it.
Outcome replaceThroughNamed(const std::filesystem::path& target, const std::string& content,
                            const struct stat* existing)
{
    const auto named = namedTemp(target);
    if (!named)
        return noSpace() ? Outcome::Failed : Outcome::WriteInPlace;
    const auto& [fd, name] = *named;
    if (const Outcome filled = fill(fd.get(), content, existing); filled != Outcome::Saved) {
        ::unlink(name.c_str());
        return filled;
    }
    return renameOver(name, target);
}

// Writes the whole content to a new file beside the target and renames it over the target.
Outcome replaceByRename(const std::filesystem::path& target, const std::string& content,
                        const struct stat* existing, TempFile temp)
{
    if (temp == TempFile::Unnamed)
        if (const auto outcome = replaceThroughUnnamed(target, content, existing))
            return *outcome;
    return replaceThroughNamed(target, content, existing);
}

// The only way to save where the folder takes no new file. Space is reserved before the first byte
// changes, the text goes in one write and the truncation comes last, so only a kill between that write
// and the truncation of a shorter text leaves it torn; a failed write puts the old bytes back.
bool writeInPlace(int fd, const std::string& old, const std::string& content)
{
    const auto oldSize = static_cast<off_t>(old.size());
    const auto newSize = static_cast<off_t>(content.size());
    const auto restore = [&] {
        // best effort: the save has failed whatever these give, and for the reason the write gave
        const int error = errno;
        (void)pwriteAll(fd, old.data(), old.size(), 0);
        [[maybe_unused]] const int truncated = ::ftruncate(fd, oldSize);
        errno = error;
        return false;
    };
    if (newSize > oldSize && retried([&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, newSize); }) != 0) {
        if (errno != EOPNOTSUPP)
            return false;
        // without reservation, the new tail beyond the old end first: the old text stays whole meanwhile
        if (!pwriteAll(fd, content.data() + old.size(), content.size() - old.size(), oldSize))
            return restore();
    }
    if (!pwriteAll(fd, content.data(), content.size(), 0))
        return restore();
    if (newSize < oldSize && ::ftruncate(fd, newSize) != 0)
        return restore();
    return ::fsync(fd) == 0;
}

} // namespace

std::optional<std::filesystem::path> linkTarget(const std::filesystem::path& path, int& error)
{
    std::filesystem::path at = path;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        std::error_code why;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, why)))
            return at;
        const std::filesystem::path target = std::filesystem::read_symlink(at, why);
        if (why) {
            error = why.value();
            return std::nullopt;
        }
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    error = ELOOP;
    return std::nullopt;
}

std::optional<std::string> readRegularFile(const std::string& path, FileStatus* status)
{
    struct stat info {};
    std::optional<std::string> content;
    errno = 0;
    if (const Descriptor fd = openRegular(path, O_RDONLY, info))
        content = readAll(fd.get(), info);
    if (status) {
        // errno stays 0 where openRegular refused a file that is no regular one
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        using State = FileStatus::State;
        *status = content            ? FileStatus{State::Read, 0}
                  : error == ENOENT || error == 0 ? FileStatus{State::Missing, 0}
                                                  : FileStatus{State::Unreadable, error};
    }
    return content;
}

bool rewriteFile(const std::string& path, const ContentEdit& edit, TempFile temp)
{
    int linkError = 0;
    const auto target = linkTarget(path, linkError);
    if (!target) {
        errno = linkError;
        return false;
    }
    for (int attempt = 0; attempt < ReplacedTries; ++attempt) {
        struct stat info {};
        if (::stat(target->c_str(), &info) != 0) {
            if (errno != ENOENT)
                return false;
            removeLeftovers(*target);
            return replaceByRename(*target, edit(""), nullptr, temp) == Outcome::Saved;
        }
        if (!S_ISREG(info.st_mode)) {
            errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        if (!mayWrite(target->string(), info))
            return false;
        errno = EINVAL; // what stays where the file is swapped for one that is no regular file meanwhile
        const Descriptor fd = openRegular(target->string(), O_RDWR, info);
        if (!fd || !lockExclusive(fd.get()))
            return false;
        if (!stillNamed(target->string(), fd.get()))
            continue; // another instance replaced the file meanwhile: lock the new one
        const auto old = readAll(fd.get(), info);
        if (!old)
            return false;
        const std::string content = edit(*old);
        removeLeftovers(*target);
        switch (replaceByRename(*target, content, &info, temp)) {
        case Outcome::Saved: return true;
        case Outcome::Failed: return false;
        case Outcome::WriteInPlace: return writeInPlace(fd.get(), *old, content);
        }
    }
    errno = EAGAIN;
    return false;
}
