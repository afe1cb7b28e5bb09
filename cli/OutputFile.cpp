// OutputFile: the path's links followed by hand, so that a rename replaces the file they lead to.
#include "cli/OutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "settings/ProfileFile.h"

namespace {

// The folder with its trailing slash, "/var/x.csv" gives "/var/"; a bare name gives "", so the
// temporary lands beside it in the working folder.
std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The umask can only be read by setting it, so it is set to 0 and put straight back; with a mask
// of 022 a new file gets 0644.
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

// A temporary that is still named here was never committed: it is removed so the target stays as
// it was.
OutputFile::~OutputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

std::string OutputFile::failure(int error) const { return "cannot write " + path_ + ": " + std::strerror(error); }

std::unique_ptr<OutputFile> OutputFile::open(const std::string& path, std::string& error)
{
    int cause = 0;
    const auto failed = [&](int why) {
        error = "cannot write " + path + ": " + std::strerror(why);
        return nullptr;
    };
    // a path that is not there yet is written at that name
    const std::optional<std::filesystem::path> followed = linkTarget(path, cause);
    if (!followed)
        return failed(cause);
    const std::string target = followed->string();
    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    // A path that exists but is no regular file is written in place, with no temporary, so commit
    // has nothing to rename.
    if (exists && !S_ISREG(info.st_mode)) {
        // a device, a pipe or a socket takes what is written as it comes; a folder fails here
        const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return failed(errno);
        return std::unique_ptr<OutputFile>(new OutputFile(path, target, "", fd));
    }
    const auto slash = target.find_last_of('/');
    // The temporary sits in the target's own folder, so the rename stays within one file system:
    // "/d/rec.csv" gives "/d/.rec.csv.XXXXXX".
    std::string temporary = folderOf(target) + "." + target.substr(slash == std::string::npos ? 0 : slash + 1) +
                            ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    // Owned before fchmod, so a failing fchmod still closes the descriptor and removes the
    // temporary through the destructor.
    auto file = std::unique_ptr<OutputFile>(new OutputFile(path, target, temporary, fd));
    // An existing file's permission bits, setuid and sticky included, carry over to its
    // replacement; a new one gets what a plain create would.
    if (::fchmod(fd, exists ? info.st_mode & 07777 : newFileMode()) != 0)
        return failed(errno);
    return file;
}

bool OutputFile::commit(std::string& error)
{
    if (temporary_.empty())
        return true;
    // fsync first, so the name never points at a file whose bytes are not yet on storage.
    if (::fsync(fd_) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = failure(errno);
        return false;
    }
    // Cleared so that a second commit returns true at once and the destructor does not unlink the
    // name the file had.
    temporary_.clear();
    return true;
}

bool OutputFile::close(std::string& error)
{
    // fd_ is set to -1 before the close, so the destructor never closes it a second time; EINTR is
    // not reported as a failure.
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) {
        error = failure(errno);
        return false;
    }
    return true;
}

std::string OutputFile::writeWhole(const std::string& path, std::string_view bytes)
{
    std::string error;
    const std::unique_ptr<OutputFile> file = open(path, error);
    if (!file)
        return error;
    while (!bytes.empty()) {
        // A short write only advances the view; a result of 0 is reported as EIO so the loop
        // cannot spin.
        const ssize_t n = ::write(file->descriptor(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return file->failure(n < 0 ? errno : EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // the whole file in place, and closed, or the path as it was
    if (!file->commit(error) || !file->close(error))
        return error;
    return "";
}
