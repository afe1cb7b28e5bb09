// PrivateProfile: line-level parsing that keeps every byte it does not own, and a tear-free save.
#include "app/PrivateProfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Line {
    std::size_t begin;   // offset of the line's first byte
    std::size_t end;     // offset after its text, before "\r\n" or "\n"
    std::size_t next;    // offset of the following line
};

// Empty text gives no lines; "a\r\nb" gives {0, 1, 3} and {3, 4, 4}, the unterminated last line
// having next equal to end.
std::vector<Line> splitLines(const std::string& text)
{
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t newline = text.find('\n', begin);
        const std::size_t next = newline == std::string::npos ? text.size() : newline + 1;
        std::size_t end = newline == std::string::npos ? text.size() : newline;
        if (end > begin && text[end - 1] == '\r')
            --end;
        lines.push_back({begin, end, next});
        begin = next;
    }
    return lines;
}

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Lengths must match and only ASCII letters fold case, so "Setup" and "SETUP" match but bytes
// above 127 compare exactly.
bool sameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Text after "]" is ignored, so "[ Setup ] x" names "Setup"; a line without "]" is no header.
std::optional<std::string_view> sectionName(std::string_view line)
{
    line = trimmed(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trimmed(line.substr(1, close - 1));
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

// Lines starting with ";" are comments; the split is at the first "=", so "Port = a=b" gives key
// "Port" and value "a=b".
std::optional<Entry> keyEntry(std::string_view line)
{
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() == ';')
        return std::nullopt;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return Entry{trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1))};
}

// Where a key stands in a profile: its section's lines and, if present, its own line.
struct KeyPlace {
    std::optional<std::size_t> sectionLine;
    std::optional<std::size_t> lastLineOfSection; // the last line with text in the section
    std::optional<std::size_t> keyLine;
};

// A later header ends the scan once the section is found, so only the first section of that name
// counts, and keys before it are skipped. lastLineOfSection starts at the header and moves to each
// non-blank line, so a key added later lands after the last text, before blank lines.
KeyPlace findKey(const std::string& text, const std::vector<Line>& lines, std::string_view section,
                 std::string_view key)
{
    KeyPlace place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line(text.data() + lines[i].begin, lines[i].end - lines[i].begin);
        if (const auto name = sectionName(line)) {
            if (place.sectionLine)
                break; // the first section of the name is the one used
            if (sameName(*name, section))
                place.sectionLine = place.lastLineOfSection = i;
            continue;
        }
        if (!place.sectionLine)
            continue;
        if (!trimmed(line).empty())
            place.lastLineOfSection = i;
        if (const auto entry = keyEntry(line); entry && sameName(entry->key, key)) {
            place.keyLine = i;
            break;
        }
    }
    return place;
}

// Quotes come off only in pairs; a lone leading or trailing quote stays in the value.
std::string unquoted(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// Only the first line decides: "a\r\n" has end 1 and next 3, so "\r\n"; a single line with no
// break gives "\n".
std::string lineBreakOf(const std::vector<Line>& lines)
{
    if (!lines.empty() && lines.front().next > lines.front().end + 1)
        return "\r\n";
    return "\n";
}

std::optional<std::string> readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// An interrupted write is retried; a write of zero bytes counts as failure, so the loop cannot
// spin.
bool writeAll(int fd, const std::string& content)
{
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Permission bits that forbid writing count also for root, who would otherwise pass access().
bool mayWrite(const std::string& path, const struct stat& info)
{
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(path.c_str(), W_OK) == 0;
}

bool syncDirectory(const std::string& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The umask can only be read by setting it, so it is set and put back; a mask of 022 gives 0644.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes a temporary file beside the target, flushes it, and renames it over the target.
// nullopt: the directory takes no new file; false: the write itself failed.
std::optional<bool> replaceFile(const std::string& target, const std::string& content,
                                const struct stat* existing)
{
    // The temporary file sits in the target's directory, so the rename stays within one
    // filesystem.
    const std::string directory = std::filesystem::path(target).parent_path().string();
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    // A full disk or quota counts as a failed write; any other refusal gives nullopt, which lets
    // the caller write in place instead.
    if (fd < 0)
        return errno == ENOSPC || errno == EDQUOT ? std::optional<bool>(false) : std::nullopt;
    bool ok = ::fchmod(fd, existing ? (existing->st_mode & 07777) : newFileMode()) == 0;
    if (existing && ::geteuid() == 0)
        (void)::fchown(fd, existing->st_uid, existing->st_gid); // root keeps the owner; others cannot
    ok = ok && writeAll(fd, content) && ::fsync(fd) == 0;
    // The close comes first in the expression so it runs even after an earlier failure.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename has already happened here, so a failed directory sync reports false with the new
    // content in place.
    return syncDirectory(directory.empty() ? "." : directory);
}

bool writeInPlace(const std::string& target, const std::string& content)
{
    // No O_CREAT, so only an existing file; truncating after the write drops the tail of a longer
    // old file.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, content) && ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 &&
              ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    return ok;
}

// A link is written through to the file it names.
std::string resolvedTarget(const std::string& path)
{
    // canonical() fails on a missing file, which is then written under the given path.
    std::error_code error;
    const auto target = std::filesystem::canonical(path, error);
    return error ? path : target.string();
}

} // namespace

std::string readProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                              const std::string& path)
{
    std::string value(defaultValue);
    if (const auto text = readWhole(path)) {
        const auto lines = splitLines(*text);
        const KeyPlace place = findKey(*text, lines, section, key);
        if (place.keyLine) {
            const Line& line = lines[*place.keyLine];
            // The parse cannot fail here, since findKey matched this very line.
            value = unquoted(keyEntry(std::string_view(text->data() + line.begin, line.end - line.begin))->value);
        }
    }
    // The default is cut to the same limit as a read value.
    if (value.size() > PrivateProfile::BufferSize - 1)
        value.resize(PrivateProfile::BufferSize - 1);
    return value;
}

std::string profileWithKey(const std::string& profile, std::string_view section, std::string_view key,
                           std::string_view value)
{
    const auto lines = splitLines(profile);
    const KeyPlace place = findKey(profile, lines, section, key);
    const std::string newline = lineBreakOf(lines);
    const std::string keyLine = std::string(key) + "=" + std::string(value);

    if (place.keyLine) {
        const Line& line = lines[*place.keyLine];
        // The line's text, indentation included, is replaced; its own line break stays.
        return profile.substr(0, line.begin) + keyLine + profile.substr(line.end);
    }
    if (place.lastLineOfSection) {
        const Line& line = lines[*place.lastLineOfSection];
        // A section ending in the file's unterminated last line gets the break before the new key
        // instead of after it.
        const bool ended = line.next > line.end;
        const std::string insert = ended ? keyLine + newline : newline + keyLine;
        return profile.substr(0, line.next) + insert + profile.substr(line.next);
    }
    std::string text = profile;
    if (!text.empty() && text.back() != '\n')
        text += newline;
    // A missing section is appended at the end under the name as given, after a break if the file
    // lacked a final one.
    return text + "[" + std::string(section) + "]" + newline + keyLine + newline;
}

bool writeProfileStrings(const std::vector<ProfileEntry>& entries, const std::string& path)
{
    const std::string target = resolvedTarget(path);
    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    // A target that is not a regular file, or not writable, fails before anything is read or
    // written.
    if (exists && (!S_ISREG(info.st_mode) || !mayWrite(target, info)))
        return false;

    std::string old;
    if (exists) {
        const auto text = readWhole(target);
        if (!text)
            return false;
        old = *text;
    }
    std::string content = old;
    for (const ProfileEntry& entry : entries)
        content = profileWithKey(content, entry.section, entry.key, entry.value);
    if (const auto replaced = replaceFile(target, content, exists ? &info : nullptr))
        return *replaced;
    // Writing in place is the fallback only where the directory refuses a new file and the target
    // exists.
    return exists && writeInPlace(target, content);
}
