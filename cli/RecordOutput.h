// RecordOutput: the file of watch --csv FILE, opened so that no record of the user's is emptied or replaced unasked.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/OutputFile.h"
#include "cli/RecordFormat.h"
#include "cli/RowStream.h"

// What the command line asks of a FILE that holds something already.
enum class RecordMode {
    New,     // refused
    Force,   // replaced, once a module has answered
    Append,  // continued, where it is a record of watch
};

class RecordOutput {
public:
    // Where it can be written as `mode` asks; else nullptr, with the status (2 for a file that is refused,
    // 1 for one that cannot be written) and one line, without the program's name.
    static std::unique_ptr<RecordOutput> open(const std::string& path, RecordMode mode, int& status,
                                              std::string& error);

    RowStream& rows() { return *rows_; }
    // Set where the rows go on in a record with rows (--append): the time of its first row, if readable.
    const std::optional<RecordContinuation>& continues() const { return continues_; }
    bool header() const { return header_; }
    // Where a replacement waits for the first answered reading: puts it in the file's place, or says
    // why not; empty where there is nothing to wait for.
    std::string takePlace();
    // Whether a replacement is still waiting: the file is left as it was.
    bool waiting() const { return replacement_ && replacement_->replaces(); }
    // Flushes and closes; false with `error` set when that fails.
    bool close(std::string& error);

private:
    std::unique_ptr<OutputFile> replacement_;
    std::unique_ptr<RowStream> rows_;
    std::optional<RecordContinuation> continues_;
    bool header_ = true;
    std::string path_;
};
