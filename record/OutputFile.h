// OutputFile: a file that a command writes for the user, taking its place as the user's file must.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "record/Result.h"

// Where the path, its links followed, names a regular file or nothing yet: a new file beside it, with
// the mode of the file it replaces, that takes its place in one rename once whole (the links stay
// links). Where it names a device, a pipe or a socket: straight into that, which is opened for writing
// as it is, never replaced. The new file ".NAME.XXXXXX" is appended to (O_APPEND) and locked for writing
// (FileLock) from the start, so that another program sees it in use.
class OutputFile {
public:
    // What becomes of new files beside the path that an earlier program left (killed before it could
    // remove its own): those of the user's own, in no program's use, are removed with Remove.
    enum class Leftovers { Keep, Remove };

    // Open for writing, else why not: cannotWrite's line.
    static Result<std::unique_ptr<OutputFile>> open(const std::string& path, Leftovers leftovers = Leftovers::Keep);
    // The bytes written whole into the path, or not at all where it is a regular file.
    static Result<> writeWhole(const std::string& path, std::string_view bytes);

    // An uncommitted new file is removed, the path left as it was.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int descriptor() const { return fd_; }
    // Whether commit puts a new file in the path's place; false where it is written straight.
    bool replaces() const { return !temporary_.empty(); }
    // The new file takes the path's place, and the descriptor writes on into it; nothing where it is
    // written straight.
    Result<> commit();
    // Closes the descriptor; a failure is a write that NFS reports late.
    Result<> close();

private:
    OutputFile(std::string path, std::string target, std::string temporary, int fd);

    std::string path_;      // as given, for the lines on failures
    std::string target_;    // where its links lead
    std::string temporary_; // the new file beside it, until commit; empty for a straight write
    int fd_;
};

// "cannot write PATH: cause", for the error number `error`: how every file of the user's that cannot be
// written is told.
Failure cannotWrite(const std::string& path, int error);
