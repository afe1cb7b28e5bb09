// ProfileText: a settings file's bytes as the text the profile parser works on, and back, byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

// The length of the longest head of `text` of at most `limit` bytes that splits no UTF-8 character: a
// character that the limit would cut is left out whole. A byte that starts no valid sequence counts as one.
std::size_t characterCut(std::string_view text, std::size_t limit);
