// PrivateProfile: reading and writing one key of a private-profile (INI) file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ProfileFile.h"

namespace PrivateProfile {
// A value comes back through a buffer of this size, so at most one character less.
inline constexpr std::size_t BufferSize = 2048;
} // namespace PrivateProfile

// The key's value, or `defaultValue` when the file, the section or the key is missing; cut to fit the
// buffer, between two UTF-8 characters. As the Windows functions read: names match without regard to
// case; blanks (space, tab, vertical tab, form feed) around names, "=" and values are ignored; a key line
// without "=" is the key without a value, which gives the default; a NUL ends a value; a value in a
// matching pair of single or double quotes loses them; a section's name runs to the last "]" of its
// line; ";" starts a comment line; and LF, CRLF and a lone CR each end a line. A UTF-8 byte-order mark is skipped, and a UTF-16
// file with its mark (either byte order) reads as UTF-8.
// Only regular files are read; anything else, or a file that fails to read, counts as missing, and
// `status` tells which.
std::string readProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                              const std::string& path, FileStatus* status = nullptr);

struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Sets the keys, creating the file, the sections and the keys as needed, and changes no other line;
// the file keeps its encoding, byte-order mark and line end, and one without a line end yet gets CRLF.
// The file is replaced whole in one step where its folder allows it, so it holds either all of the keys
// or none; false when it cannot be written, and then the file is as it was.
bool writeProfileStrings(const std::vector<ProfileEntry>& entries, const std::string& path);

// The text of a profile after setting the key: the same bytes but for the value on the key's own line,
// which keeps the key as the file spells it (a bare key gains "="), or a new key line that takes the line
// end of the line it follows.
std::string profileWithKey(const std::string& profile, std::string_view section, std::string_view key,
                           std::string_view value);
