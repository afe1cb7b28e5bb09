// ProfileFile: reading a settings file and replacing its content so that neither a kill nor a second
// instance leaves it torn, where the folder allows it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// How a read of a file went: read; missing, which anything but a regular file or a folder in its place
// (a FIFO, a device) also counts as; or there and unreadable, with the system's error number (EISDIR
// for a folder, EACCES, EIO...).
struct FileStatus {
    enum class State { Read, Missing, Unreadable };
    State state = State::Missing;
    int error = 0;
};

// The content of a regular file; nullopt when it is missing or cannot be read, as `status` tells.
// Never blocks on what it opens.
std::optional<std::string> readRegularFile(const std::string& path, FileStatus* status = nullptr);

// Where the path's links lead, followed to the end as the kernel follows them (at most 40), also when
// the last one dangles: a path that is no link, or names nothing yet, is its own end. nullopt, with the
// system's error number (ELOOP beyond 40 links), where a link cannot be read or the links loop.
std::optional<std::filesystem::path> linkTarget(const std::filesystem::path& path, int& error);

// How a save makes its new file: unnamed until it is complete where the file system can, else under a
// temporary name beside the file.
enum class TempFile { Unnamed, Named };

using ContentEdit = std::function<std::string(const std::string& old)>;

// Sets the file's content to edit(old content), "" for old when the file does not exist. A link is
// followed, also to a target that does not exist yet. The save holds an exclusive lock on the file
// against other instances, keeps mode, owner and group, and replaces the file by a rename; where the
// folder takes no new file, or the new file could not be given the owner and group, it writes the file
// in place. It removes temporary files of killed saves. False when the file cannot be written, with
// errno saying why (EISDIR for a folder, EINVAL for anything else that is no regular file, EACCES where
// its permission bits forbid writing, EWOULDBLOCK while another instance's save holds it); the file is
// then as it was.
bool rewriteFile(const std::string& path, const ContentEdit& edit, TempFile temp = TempFile::Unnamed);
