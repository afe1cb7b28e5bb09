// ProfileText: a settings file's bytes as the text the profile parser works on, and back, byte for byte.
#pragma once

#include <string>

enum class TextEncoding {
    Plain,         // bytes as they are, without a byte-order mark
    Utf8WithMark,  // UTF-8 after the mark EF BB BF
    Utf16Le,       // UTF-16 after the mark FF FE
    Utf16Be,       // UTF-16 after the mark FE FF
};

// The text is UTF-8 for the two UTF-16 encodings (an unpaired surrogate kept as its own 3-byte form),
// else the file's bytes after the mark. `trailer` holds an odd last byte of a UTF-16 file.
struct ProfileText {
    TextEncoding encoding = TextEncoding::Plain;
    std::string text;
    std::string trailer;
};

ProfileText decodeProfileText(std::string bytes);
// The exact bytes that were decoded, when the text is unchanged; new UTF-8 text in the file's encoding.
std::string encodeProfileText(ProfileText profile);
