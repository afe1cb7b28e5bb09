// RecordOutput: the file as it is found once it is locked, against what the command line asked.
#include "record/RecordOutput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "record/FileLock.h"
#include "record/RecordFile.h"
#include "record/RecordText.h"

namespace {

constexpr int RowsFlags = O_APPEND | O_NOCTTY | O_CLOEXEC;

std::string cannotWrite(const std::string& path, int error)
{
    return "cannot write " + path + ": " + std::strerror(error);
}

// The regular file at `path`, or a new one where there is none: for writing, else for reading where it
// may only be read, which still takes a lock, for --force to replace it or for a refusal.
int openRegular(const std::string& path, bool exists)
{
    if (!exists)
        return ::open(path.c_str(), O_WRONLY | RowsFlags | O_CREAT | O_EXCL, 0666);
    const int fd = ::open(path.c_str(), O_WRONLY | RowsFlags);
    if (fd >= 0 || errno != EACCES)
        return fd;
    const int readOnly = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (readOnly < 0)
        errno = EACCES; // the cause that writing met
    return readOnly;
}

bool writable(int fd) { return (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY; }

} // namespace

std::unique_ptr<RecordOutput> RecordOutput::open(const std::string& path, RecordMode mode, int& status,
                                                 std::string& error)
{
    auto output = std::unique_ptr<RecordOutput>(new RecordOutput);
    output->path_ = path;
    status = 1;
    // a file that another program makes between the look and the open is looked at once more
    for (int round = 0; round < 2; ++round) {
        struct stat info {};
        const bool exists = ::stat(path.c_str(), &info) == 0;
        if (exists && !S_ISREG(info.st_mode)) {
            // a device or a pipe takes the rows as they come; a folder or a socket fails here
            const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                break;
            output->rows_ = std::make_unique<RowStream>(fd, true);
            return output;
        }
        output->locked_ = openRegular(path, exists);
        if (output->locked_ < 0 && errno == EEXIST)
            continue;
        if (output->locked_ < 0)
            break;
        return output->take(mode, status, error) ? std::move(output) : nullptr;
    }
    error = cannotWrite(path, errno);
    return nullptr;
}

RecordOutput::~RecordOutput()
{
    if (locked_ >= 0)
        ::close(locked_);
}

bool RecordOutput::take(RecordMode mode, int& status, std::string& error)
{
    if (!lockWholeFile(locked_)) {
        status = 2;
        error = path_ + " is locked by another program that writes it, as a watch does: a record has one writer "
                        "at a time";
        return false;
    }
    struct stat info {};
    if (::fstat(locked_, &info) != 0) {
        error = cannotWrite(path_, errno);
        return false;
    }
    identity_ = Identity{info.st_dev, info.st_ino};
    // what holds the lock is what counts: another program may have changed the path or the file before
    if (error = inPlace(); !error.empty())
        return false;
    const bool holds = info.st_size > 0;
    if (holds && mode == RecordMode::New) {
        status = 2;
        error = path_ + " holds " + std::to_string(info.st_size) +
                " bytes already: --force replaces it, --append continues the record in it";
        return false;
    }
    if (holds && mode == RecordMode::Force)
        return replace(error);
    if (!writable(locked_)) {
        error = cannotWrite(path_, EACCES);
        return false;
    }
    if (holds)
        return appendTo(status, error);
    // a new or empty file
    rows_ = std::make_unique<RowStream>(std::exchange(locked_, -1), true);
    return true;
}

bool RecordOutput::appendTo(int& status, std::string& error)
{
    const RecordStart start = readRecordStart(path_);
    if (!start.header) {
        std::string header = csvHeader();
        header.pop_back();
        status = 2;
        error = path_ + " is not a record of watch: its first line is not " + header +
                "; --append continues only such a record";
        return false;
    }
    header_ = false;
    if (start.rows)
        continues_ = RecordContinuation{start.firstUtc};
    if (start.rows && !start.firstUtc)
        notice_ = path_ + " " + start.firstRowFault + "; pc_s counts from this watch's first reading";
    rows_ = std::make_unique<RowStream>(std::exchange(locked_, -1), true);
    if (!start.endsWithLineEnd) // stays a line of its own, which the plot names as malformed, and the rows whole
        rows() << '\n';
    return true;
}

bool RecordOutput::replace(std::string& error)
{
    signalsHeld_.emplace(); // before the new file is there
    replacement_ = OutputFile::open(path_, error, OutputFile::Leftovers::Remove);
    if (!replacement_)
        return false;
    rows_ = std::make_unique<RowStream>(replacement_->descriptor(), false);
    return true;
}

std::string RecordOutput::takePlace()
{
    if (!waiting())
        return "";
    if (std::string moved = inPlace(); !moved.empty())
        return moved; // the file that the user asked to replace is gone: another is never replaced unasked
    std::string error;
    if (!replacement_->commit(error))
        return error;
    struct stat info {};
    if (::fstat(replacement_->descriptor(), &info) == 0)
        identity_ = Identity{info.st_dev, info.st_ino};
    ::close(std::exchange(locked_, -1));
    return "";
}

std::string RecordOutput::inPlace() const
{
    if (!identity_)
        return "";
    struct stat now {};
    if (::stat(path_.c_str(), &now) != 0)
        return errno == ENOENT || errno == ENOTDIR ? path_ + " was removed" : ""; // else none may reach it
    if (now.st_dev != identity_->device || now.st_ino != identity_->inode)
        return path_ + " was replaced by another file";
    return "";
}

bool RecordOutput::close(std::string& error)
{
    if (!rows_->close()) {
        error = cannotWrite(path_, rows_->error());
        return false;
    }
    return !replacement_ || waiting() || replacement_->close(error);
}
