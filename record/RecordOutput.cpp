// RecordOutput: the file as it is found once it is locked, against what the command line asked.
#include "record/RecordOutput.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "record/FileLock.h"
#include "record/RecordFile.h"
#include "record/RecordText.h"

namespace {

constexpr int RowsFlags = O_APPEND | O_NOCTTY | O_CLOEXEC;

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

Result<std::unique_ptr<RecordOutput>> RecordOutput::open(const std::string& path, RecordMode mode)
{
    auto output = std::unique_ptr<RecordOutput>(new RecordOutput);
    output->path_ = path;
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
        if (const Result<> taken = output->take(mode); !taken)
            return taken.failure();
        return output;
    }
    return cannotWrite(path, errno);
}

RecordOutput::~RecordOutput()
{
    if (locked_ >= 0)
        ::close(locked_);
}

Result<> RecordOutput::take(RecordMode mode)
{
    if (!lockWholeFile(locked_))
        return Failure{path_ + " is locked by another program that writes it, as a watch does: a record has one "
                               "writer at a time",
                       2};
    struct stat info {};
    if (::fstat(locked_, &info) != 0)
        return cannotWrite(path_, errno);
    identity_ = Identity{info.st_dev, info.st_ino};
    // what holds the lock is what counts: another program may have changed the path or the file before
    if (Result<> here = inPlace(); !here)
        return here;
    const bool holds = info.st_size > 0;
    if (holds && mode == RecordMode::New)
        return Failure{path_ + " holds " + std::to_string(info.st_size) +
                           " bytes already: --force replaces it, --append continues the record in it",
                       2};
    if (holds && mode == RecordMode::Force)
        return replace();
    if (!writable(locked_))
        return cannotWrite(path_, EACCES);
    if (holds)
        return appendTo();
    // a new or empty file
    rows_ = std::make_unique<RowStream>(std::exchange(locked_, -1), true);
    return {};
}

Result<> RecordOutput::appendTo()
{
    const RecordStart start = readRecordStart(path_);
    if (!start.header) {
        std::string header = csvHeader();
        header.pop_back();
        return Failure{path_ + " is not a record of watch: its first line is not " + header +
                           "; --append continues only such a record",
                       2};
    }
    header_ = false;
    if (start.rows)
        continues_ = RecordContinuation{start.firstUtc};
    if (start.rows && !start.firstUtc)
        notice_ = path_ + " " + start.firstRowFault + "; pc_s counts from this watch's first reading";
    rows_ = std::make_unique<RowStream>(std::exchange(locked_, -1), true);
    if (!start.endsWithLineEnd) // stays a line of its own, which the plot names as malformed, and the rows whole
        rows() << '\n';
    return {};
}

Result<> RecordOutput::replace()
{
    signalsHeld_.emplace(); // before the new file is there
    Result<std::unique_ptr<OutputFile>> opened = OutputFile::open(path_, OutputFile::Leftovers::Remove);
    if (!opened)
        return opened.failure();
    replacement_ = std::move(*opened);
    rows_ = std::make_unique<RowStream>(replacement_->descriptor(), false);
    return {};
}

Result<> RecordOutput::takePlace()
{
    if (!waiting())
        return {};
    if (Result<> here = inPlace(); !here)
        return here; // the file that the user asked to replace is gone: another is never replaced unasked
    if (Result<> committed = replacement_->commit(); !committed)
        return committed;
    struct stat info {};
    if (::fstat(replacement_->descriptor(), &info) == 0)
        identity_ = Identity{info.st_dev, info.st_ino};
    ::close(std::exchange(locked_, -1));
    return {};
}

Result<> RecordOutput::inPlace() const
{
    if (!identity_)
        return {};
    struct stat now {};
    if (::stat(path_.c_str(), &now) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Failure{path_ + " was removed"};
        return {}; // none may reach it
    }
    if (now.st_dev != identity_->device || now.st_ino != identity_->inode)
        return Failure{path_ + " was replaced by another file"};
    return {};
}

Result<> RecordOutput::close()
{
    if (!rows_->close())
        return cannotWrite(path_, rows_->error());
    if (!replacement_ || waiting())
        return {};
    return replacement_->close();
}
