// PrivateProfile: line-level parsing that keeps every byte it does not own, over the file's own encoding.
#include "settings/PrivateProfile.h"

#include <algorithm>
#include <optional>

#include "settings/ProfileFile.h"
#include "settings/ProfileText.h"

namespace {

struct Line {
    std::size_t begin; // offset of the line's first byte
    std::size_t end;   // offset after its text, before its line end ("\r\n", "\n" or a lone "\r")
    std::size_t next;  // offset of the following line
    bool ended() const { return next > end; }
};

// The line that starts at `begin`; lines are walked one at a time, so that a file of many short lines
// costs no memory per line.
Line lineAt(std::string_view text, std::size_t begin)
{
    const std::size_t end = std::min(text.find_first_of("\r\n", begin), text.size());
    std::size_t next = end;
    if (next < text.size())
        next += text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
    return {begin, end, next};
}

std::string_view lineEnding(std::string_view text, const Line& line)
{
    return text.substr(line.end, line.next - line.end);
}

// The line end that new lines take where they follow no line with one: the file's first, else CRLF, as
// Windows writes it (Notepad before Windows 10 shows a file of bare LFs as one line).
std::string_view firstLineEnding(std::string_view text)
{
    const Line first = lineAt(text, 0);
    return first.ended() ? lineEnding(text, first) : "\r\n";
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view trimmedRight(std::string_view text)
{
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    return trimmedRight(text);
}

bool sameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::optional<std::string_view> sectionName(std::string_view line)
{
    line = trimmed(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const std::size_t close = line.rfind(']'); // "[Setup]]" is the section "Setup]"
    if (close == std::string_view::npos)
        return std::nullopt;
    return trimmed(line.substr(1, close - 1));
}

struct Entry {
    std::string_view key;
    std::optional<std::string_view> value; // none for a bare key, which reads as the caller's default
};

// A line of text that is no comment is a key; one without "=" is a key without a value.
std::optional<Entry> keyEntry(std::string_view line)
{
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() == ';')
        return std::nullopt;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return Entry{text, std::nullopt};
    return Entry{trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1))};
}

// What a save keeps of a key's own line: all before its value, so that the key keeps the file's spelling
// and blanks; a bare key gets its "=".
std::string keptHead(std::string_view line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::string(trimmedRight(line)) + "=";
    std::size_t value = equals + 1;
    while (value < line.size() && isBlank(line[value]))
        ++value;
    return std::string(line.substr(0, value));
}

// Where a key stands in a profile: its section's lines and, if present, its own line.
struct KeyPlace {
    std::optional<Line> lastLineOfSection; // the last line with text in the section, set with the section
    std::optional<Line> keyLine;
};

KeyPlace findKey(std::string_view text, std::string_view section, std::string_view key)
{
    KeyPlace place;
    for (std::size_t begin = 0; begin < text.size();) {
        const Line line = lineAt(text, begin);
        begin = line.next;
        const std::string_view content = text.substr(line.begin, line.end - line.begin);
        if (const auto name = sectionName(content)) {
            if (place.lastLineOfSection)
                break; // the first section of the name is the one used
            if (sameName(*name, section))
                place.lastLineOfSection = line;
            continue;
        }
        if (!place.lastLineOfSection)
            continue;
        if (!trimmed(content).empty())
            place.lastLineOfSection = line;
        if (const auto entry = keyEntry(content); entry && sameName(entry->key, key)) {
            place.keyLine = line;
            break;
        }
    }
    return place;
}

// A value as it is read: up to a NUL, without blanks around it, and without a matching pair of
// single or double quotes around it, which keep the blanks inside.
std::string valueAsRead(std::string_view value)
{
    value = trimmed(value.substr(0, value.find('\0')));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// Sets the key in place: the value on the key's own line is replaced, a new key line takes the line end
// of the line it follows, and every other byte stays.
void setKey(std::string& text, std::string_view section, std::string_view key, std::string_view value)
{
    const KeyPlace place = findKey(text, section, key);
    if (place.keyLine) {
        const Line& line = *place.keyLine;
        const std::size_t length = line.end - line.begin;
        text.replace(line.begin, length, keptHead(std::string_view(text).substr(line.begin, length)).append(value));
        return;
    }
    std::string keyLine = std::string(key) + "=" + std::string(value);
    if (place.lastLineOfSection) {
        const Line& line = *place.lastLineOfSection;
        if (line.ended())
            text.insert(line.next, keyLine.append(lineEnding(text, line)));
        else // the file's last line
            text.append(firstLineEnding(text)).append(keyLine);
        return;
    }
    const std::string newline(firstLineEnding(text));
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        text += newline;
    text.append("[").append(section).append("]").append(newline).append(keyLine).append(newline);
}

} // namespace

std::string readProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                              const std::string& path, FileStatus* status)
{
    std::string value(defaultValue);
    if (auto bytes = readRegularFile(path, status)) {
        const ProfileText profile = decodeProfileText(std::move(*bytes));
        const std::string_view text = profile.text;
        if (const KeyPlace place = findKey(text, section, key); place.keyLine) {
            const Line& line = *place.keyLine;
            if (const auto found = keyEntry(text.substr(line.begin, line.end - line.begin))->value)
                value = valueAsRead(*found);
        }
    }
    value.resize(characterCut(value, PrivateProfile::BufferSize - 1));
    return value;
}

std::string profileWithKey(const std::string& profile, std::string_view section, std::string_view key,
                           std::string_view value)
{
    std::string text = profile;
    setKey(text, section, key, value);
    return text;
}

bool writeProfileStrings(const std::vector<ProfileEntry>& entries, const std::string& path)
{
    return rewriteFile(path, [&](const std::string& old) {
        // room for the new lines, so that the edit needs no second copy of a large file
        std::string bytes;
        bytes.reserve(old.size() + 4096);
        bytes = old;
        ProfileText profile = decodeProfileText(std::move(bytes));
        for (const ProfileEntry& entry : entries)
            setKey(profile.text, entry.section, entry.key, entry.value);
        return encodeProfileText(std::move(profile));
    });
}
