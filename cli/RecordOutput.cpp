// RecordOutput: the file as it is found, against what the command line asked.
#include "cli/RecordOutput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "cli/RecordFile.h"
#include "cli/RecordText.h"

std::unique_ptr<RecordOutput> RecordOutput::open(const std::string& path, RecordMode mode, int& status,
                                                 std::string& error)
{
    auto output = std::unique_ptr<RecordOutput>(new RecordOutput);
    output->path_ = path;
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    // An empty file, a device or a pipe does not count as holding a record, so it is written
    // without asking.
    const bool holds = exists && S_ISREG(info.st_mode) && info.st_size > 0;
    // Each refusal keeps status 2; only a failure to open sets 1.
    status = 2;
    if (holds && mode == RecordMode::New) {
        error = path + " holds " + std::to_string(info.st_size) +
                " bytes already: --force replaces it, --append continues the record in it";
        return nullptr;
    }
    int fd = -1;
    bool cutLastLine = false;
    if (holds && mode == RecordMode::Force) {
        // Rows go to a temporary until takePlace commits it, so the old file stays whole until a
        // module answers.
        output->replacement_ = OutputFile::open(path, error);
        fd = output->replacement_ ? output->replacement_->descriptor() : -1;
    } else if (holds && mode == RecordMode::Append) {
        const RecordStart start = readRecordStart(path);
        if (!start.header) {
            std::string header = csvHeader();
            header.pop_back();
            error = path + " is not a record of watch: its first line is not " + header +
                    "; --append continues only such a record";
            return nullptr;
        }
        // The file's own header stays, and none is written again.
        output->header_ = false;
        if (start.rows)
            output->continues_ = RecordContinuation{start.firstUtc};
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
        // A last line without a line end would otherwise run on into the first new row.
        cutLastLine = !start.endsWithLineEnd;
    } else {
        // nothing there yet, an empty file, or a device or a pipe, which takes the rows as they come
        fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (exists ? 0 : O_CREAT | O_EXCL), 0666);
    }
    if (fd < 0) {
        // OutputFile::open may have set the message already.
        if (error.empty())
            error = "cannot write " + path + ": " + std::strerror(errno);
        status = 1;
        return nullptr;
    }
    // The second argument is false only for the replacement's descriptor, which OutputFile closes
    // in its own close or destructor.
    output->rows_ = std::make_unique<RowStream>(fd, !output->replacement_);
    if (cutLastLine) // stays a line of its own, which the plot names as malformed, and the rows whole
        output->rows() << '\n';
    return output;
}

std::string RecordOutput::takePlace()
{
    std::string error;
    // Without a replacement there is nothing to commit.
    if (replacement_ && !replacement_->commit(error))
        return error;
    return "";
}

bool RecordOutput::close(std::string& error)
{
    if (!rows_->close()) {
        error = "cannot write " + path_ + ": " + std::strerror(rows_->error());
        return false;
    }
    // While the replacement still waits it is not closed here; its destructor closes it and
    // removes the temporary, leaving the file as it was.
    return !replacement_ || waiting() || replacement_->close(error);
}
