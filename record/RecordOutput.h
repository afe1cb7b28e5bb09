// RecordOutput: the file of watch --csv FILE, opened so that no record of the user's is emptied or replaced unasked.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

#include "record/OutputFile.h"
#include "record/RecordFormat.h"
#include "record/Result.h"
#include "record/RowStream.h"
#include "record/StopSignalsHeld.h"

// What the command line asks of a FILE that holds something already.
enum class RecordMode {
    New,     // refused
    Force,   // replaced, once a module has answered
    Append,  // continued, where it is a record of watch
};

// A record has one writer: a regular FILE is appended to (O_APPEND) and locked for writing (FileLock)
// for as long as this lives, and one that another program holds is refused. A FILE that --force
// replaces stays locked until its new file, locked from the start, has taken its place.
class RecordOutput {
public:
    // Where it can be written as `mode` asks; else why not, with the status 2 for a file that is refused
    // and 1 for one that cannot be written.
    static Result<std::unique_ptr<RecordOutput>> open(const std::string& path, RecordMode mode);
    ~RecordOutput();
    RecordOutput(const RecordOutput&) = delete;
    RecordOutput& operator=(const RecordOutput&) = delete;

    RowStream& rows() { return *rows_; }
    // Set where the rows go on in a record with rows (--append): the time of its first row, if readable.
    const std::optional<RecordContinuation>& continues() const { return continues_; }
    bool header() const { return header_; }
    // A line worth telling before the rows, without the program's name: a record whose first row's time
    // cannot be read, so that pc_s cannot count on from it. Empty for none.
    const std::string& notice() const { return notice_; }
    // Where a replacement waits for the first answered reading: puts it in the file's place; done at
    // once where there is nothing to wait for.
    Result<> takePlace();
    // Whether a replacement is still waiting: the file is left as it was.
    bool waiting() const { return replacement_ && replacement_->replaces(); }
    // Whether the path still names the file that the rows go into (or, while a replacement waits, the
    // one it is to replace), always so where a device or a pipe takes the rows; else the failure "PATH
    // was removed" or "PATH was replaced by another file".
    Result<> inPlace() const;
    // Flushes and closes.
    Result<> close();

private:
    struct Identity {
        dev_t device;
        ino_t inode;
    };

    RecordOutput() = default;
    // The regular file in locked_ locked, and taken as `mode` asks of what it holds.
    Result<> take(RecordMode mode);
    Result<> appendTo();
    Result<> replace();

    // First made, last gone: a signal that would end the program waits until the replacement is removed.
    std::optional<StopSignalsHeld> signalsHeld_;
    std::unique_ptr<OutputFile> replacement_;
    // The regular file as opened, for its lock, until the rows take it; with --force, the file to
    // replace, until the replacement has taken its place. -1 for none.
    int locked_ = -1;
    std::unique_ptr<RowStream> rows_;
    std::optional<Identity> identity_;
    std::optional<RecordContinuation> continues_;
    bool header_ = true;
    std::string notice_;
    std::string path_;
};
