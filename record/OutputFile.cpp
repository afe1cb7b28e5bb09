// OutputFile: the path's links followed by hand, so that a rename replaces the file they lead to.
#include "record/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "record/FileLock.h"
#include "settings/ProfileFile.h"

namespace {

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The new file's name beside `name`: ".NAME." and the six letters or digits that mkostemp puts in
// place of the X's.
std::string temporaryName(const std::string& name) { return "." + name + ".XXXXXX"; }

bool isTemporaryOf(const std::string& entry, const std::string& name)
{
    const std::string pattern = temporaryName(name);
    const std::size_t fixed = pattern.size() - 6;
    if (entry.size() != pattern.size() || entry.compare(0, fixed, pattern, 0, fixed) != 0)
        return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(fixed), entry.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// Removes the new files of this kind that earlier programs left beside `name` in `folder`: the user's own
// regular files that no open file holds a lock on (a program that writes one holds it from the start).
void removeLeftovers(const std::string& folder, const std::string& name)
{
    DIR* entries = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!entries)
        return; // mkostemp says why, where it matters
    const int at = ::dirfd(entries);
    while (const dirent* entry = ::readdir(entries)) {
        if (!isTemporaryOf(entry->d_name, name))
            continue;
        const int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            !lockedElsewhere(fd))
            ::unlinkat(at, entry->d_name, 0);
        if (fd >= 0)
            ::close(fd);
    }
    ::closedir(entries);
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

OutputFile::OutputFile(std::string path, std::string target, std::string temporary, int fd)
    : path_(std::move(path)), target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd)
{
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

Failure cannotWrite(const std::string& path, int error)
{
    return {"cannot write " + path + ": " + std::strerror(error)};
}

Result<std::unique_ptr<OutputFile>> OutputFile::open(const std::string& path, Leftovers leftovers)
{
    int cause = 0;
    // a path that is not there yet is written at that name
    const std::optional<std::filesystem::path> followed = linkTarget(path, cause);
    if (!followed)
        return cannotWrite(path, cause);
    const std::string target = followed->string();
    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        // a device, a pipe or a socket takes what is written as it comes; a folder fails here
        const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return cannotWrite(path, errno);
        return std::unique_ptr<OutputFile>(new OutputFile(path, target, "", fd));
    }
    const auto slash = target.find_last_of('/');
    const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
    if (leftovers == Leftovers::Remove)
        removeLeftovers(folderOf(target), name);
    std::string temporary = folderOf(target) + temporaryName(name);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC | O_APPEND);
    if (fd < 0)
        return cannotWrite(path, errno);
    auto file = std::unique_ptr<OutputFile>(new OutputFile(path, target, temporary, fd));
    lockWholeFile(fd); // a new file, which no other open file can hold yet
    if (::fchmod(fd, exists ? info.st_mode & 07777 : newFileMode()) != 0)
        return cannotWrite(path, errno);
    return file;
}

Result<> OutputFile::commit()
{
    if (temporary_.empty())
        return {};
    if (::fsync(fd_) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0)
        return cannotWrite(path_, errno);
    temporary_.clear();
    return {};
}

Result<> OutputFile::close()
{
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR)
        return cannotWrite(path_, errno);
    return {};
}

Result<> OutputFile::writeWhole(const std::string& path, std::string_view bytes)
{
    const Result<std::unique_ptr<OutputFile>> opened = open(path);
    if (!opened)
        return opened.failure();
    OutputFile& file = **opened;
    while (!bytes.empty()) {
        const ssize_t n = ::write(file.descriptor(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return cannotWrite(path, n < 0 ? errno : EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // the whole file in place, and closed, or the path as it was
    if (Result<> committed = file.commit(); !committed)
        return committed;
    return file.close();
}
