// ProfileText: byte-order marks, UTF-16 in either byte order, and a lossless way back.
#include "settings/ProfileText.h"

#include <cstdint>

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeMark = "\xFF\xFE";
constexpr std::string_view Utf16BeMark = "\xFE\xFF";

// The mark that encodeProfileText puts before the content; Plain gets an empty view, so nothing is
// put before it.
std::string_view markOf(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8WithMark: return Utf8Mark;
    case TextEncoding::Utf16Le: return Utf16LeMark;
    case TextEncoding::Utf16Be: return Utf16BeMark;
    case TextEncoding::Plain: break;
    }
    return {};
}

// The byte count is chosen by range, e.g. U+00E9 is 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) =
// 0xA9. Surrogate values fall in the 3-byte branch and are written in that form, which
// nextCodePoint takes back.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    // Joins two bytes in the file's order: 0x41 0x00 gives 0x0041 little-endian and 0x4100
    // big-endian.
    const auto unitAt = [&](std::size_t i) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (first << 8 | second) : (second << 8 | first);
    };
    std::string out;
    out.reserve(bytes.size() / 2 + 64);
    // The bound i + 1 < size keeps a lone last byte from being read; decodeProfileText passes an
    // even count anyway.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unitAt(i);
        // A high surrogate is joined only when a low one follows. E.g. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600. An unpaired surrogate goes to appendUtf8 alone and keeps
        // its 3-byte form, so encoding restores the same unit.
        if (isHighSurrogate(c) && i + 3 < bytes.size() && isLowSurrogate(unitAt(i + 2))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00);
            // Steps over the low unit just used; the loop's own += 2 moves past the pair.
            i += 2;
        }
        appendUtf8(out, c);
    }
    return out;
}

// The next code point of (generalised) UTF-8 text and its length; a byte that starts no valid sequence
// gives U+FFFD. Surrogates in their 3-byte form are taken, so that decoded text goes back unchanged.
char32_t nextCodePoint(std::string_view text, std::size_t at, std::size_t& length)
{
    // The caller keeps at below text.size(); length stays 1 on every failure, so the caller moves
    // on by one byte.
    const auto lead = static_cast<unsigned char>(text[at]);
    length = 1;
    if (lead < 0x80)
        return lead;
    std::size_t size = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        size = 2, c = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        size = 3, c = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        size = 4, c = lead & 0x07, smallest = 0x10000;
    } else {
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text counts as one bad byte.
    if (at + size > text.size())
        return 0xFFFD;
    for (std::size_t k = 1; k < size; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0xFFFD;
        c = c << 6 | (next & 0x3F);
    }
    // Overlong forms and values past U+10FFFF are refused: C0 80 decodes to 0, below 0x80, so it
    // gives U+FFFD.
    if (c < smallest || c > 0x10FFFF)
        return 0xFFFD;
    length = size;
    return c;
}

std::string utf8ToUtf16(std::string_view text, bool bigEndian)
{
    std::string out;
    out.reserve(text.size() * 2 + 2);
    const auto appendUnit = [&](char32_t unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
        const char32_t c = nextCodePoint(text, at, length);
        // E.g. U+1F600: 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
        if (c >= 0x10000) {
            appendUnit(0xD800 + ((c - 0x10000) >> 10));
            appendUnit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            // U+FFFD from a byte that starts no valid sequence is written as that unit here.
            appendUnit(c);
        }
    }
    return out;
}

} // namespace

ProfileText decodeProfileText(std::string bytes)
{
    // The view is read only before bytes is changed or moved from, so it never dangles.
    const std::string_view view(bytes);
    ProfileText profile;
    if (view.starts_with(Utf8Mark)) {
        profile.encoding = TextEncoding::Utf8WithMark;
        bytes.erase(0, Utf8Mark.size());
        profile.text = std::move(bytes);
    } else if (view.starts_with(Utf16LeMark) || view.starts_with(Utf16BeMark)) {
        const bool bigEndian = view.starts_with(Utf16BeMark);
        profile.encoding = bigEndian ? TextEncoding::Utf16Be : TextEncoding::Utf16Le;
        // An even byte count after the mark: for a 7-byte file, (7 - 2) & ~1 = 4 unit bytes, and
        // the trailer takes the 1 byte from offset 6.
        const std::string_view units = view.substr(2, (view.size() - 2) & ~std::size_t{1});
        profile.text = utf16ToUtf8(units, bigEndian);
        profile.trailer = std::string(view.substr(2 + units.size()));
    } else {
        // Content without a mark, including a file shorter than any mark, is kept byte for byte.
        profile.text = std::move(bytes);
    }
    return profile;
}

std::string encodeProfileText(ProfileText profile)
{
    const std::string_view mark = markOf(profile.encoding);
    switch (profile.encoding) {
    case TextEncoding::Plain:
        return std::move(profile.text);
    case TextEncoding::Utf8WithMark:
        // The mark goes back in front of text that was kept as the bytes after it.
        return profile.text.insert(0, mark);
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        break;
    }
    // Mark, units, then the odd byte kept by decodeProfileText, in the same order as the file.
    std::string bytes(mark);
    bytes += utf8ToUtf16(profile.text, profile.encoding == TextEncoding::Utf16Be);
    bytes += profile.trailer;
    return bytes;
}

std::size_t characterCut(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    // back from the limit over continuation bytes, at most a 4-byte character's three
    for (std::size_t back = 1; back <= 3 && back <= limit; ++back) {
        // The sequence that starts back bytes before the limit is decoded. If it is longer than
        // back, it reaches past the limit, so the cut goes before it. E.g. with limit 5 and a
        // 3-byte character at 3..5: at 4, a continuation byte decodes as one bad byte; at 3,
        // length 3 > 2, so 3 is returned.
        const std::size_t at = limit - back;
        std::size_t length = 1;
        nextCodePoint(text, at, length);
        if (length > back)
            return at;
        // A byte that is no continuation byte starts the last character before the limit, and that
        // character fits.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            break;
    }
    // The limit cuts no character, or only bytes that count as one each.
    return limit;
}
