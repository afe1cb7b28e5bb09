// Fuzzes the settings file: any bytes read without fault, decode back to the same bytes, and a save of
// Port and Address reads back with every byte outside their two values unchanged.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "settings/PrivateProfile.h"
#include "settings/ProfileText.h"

namespace {

// tmpfs where there is one: every input is saved, and a synced save to a disk would crawl
const std::string& scratchFile()
{
    static const std::string path = [] {
        std::string pattern = (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") +
                              std::string("/qx580-fuzz-XXXXXX");
        static const std::string folder = ::mkdtemp(pattern.data());
        std::atexit([] { std::filesystem::remove_all(folder); });
        return folder + "/qx580.ini";
    }();
    return path;
}

void store(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool endsWithLineEnd(std::string_view text) { return !text.empty() && (text.back() == '\n' || text.back() == '\r'); }
bool isLineEnd(std::string_view text) { return text == "\n" || text == "\r\n" || text == "\r"; }
std::string_view lastLineEnd(std::string_view text)
{
    return text.ends_with("\r\n") ? text.substr(text.size() - 2) : text.substr(text.size() - 1);
}

constexpr std::string_view Blanks = " \t\v\f";

bool sameLetters(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The length of the head of a saved key line that must be the old line's own, through its key: the line
// is blanks, the key in any case, blanks, "=", blanks and the value; npos when it is not.
std::size_t keySpellingLength(std::string_view line, std::string_view key, std::string_view value)
{
    if (!line.ends_with(value))
        return std::string_view::npos;
    const std::string_view head = line.substr(0, line.size() - value.size());
    const std::size_t equals = head.find('=');
    if (equals == std::string_view::npos || head.find_first_not_of(Blanks, equals + 1) != std::string_view::npos)
        return std::string_view::npos;
    const std::string_view keyPart = head.substr(0, equals);
    const std::size_t keyEnd = keyPart.find_last_not_of(Blanks) + 1; // npos + 1 is 0
    const std::size_t keyBegin = std::min(keyPart.find_first_not_of(Blanks), keyEnd);
    return sameLetters(keyPart.substr(keyBegin, keyEnd - keyBegin), key) ? keyEnd : std::string_view::npos;
}

// `after` is `before` with exactly one change, the line of `key` that ends in the fresh `value`: it
// replaced the value of the key's own line, keeping the line as it was through the key, it was added as
// a line of its own after a line, it was added after an unterminated last line, or it was added at the
// end in a new section "[Setup]". A line that is added reads key, "=", value.
bool onlyTheLineChanged(const std::string& before, const std::string& after, const std::string& key,
                        const std::string& value)
{
    const std::size_t valueAt = after.find(value);
    if (valueAt == std::string::npos || after.find(value, valueAt + 1) != std::string::npos)
        return false;
    const std::size_t at = after.find_last_of("\r\n", valueAt) + 1; // npos + 1 is 0
    const std::string line = after.substr(at, valueAt + value.size() - at);
    const std::size_t kept = keySpellingLength(line, key, value);
    if (kept == std::string_view::npos)
        return false;
    const std::string_view head(after.data(), at);
    const std::string_view tail(after.data() + at + line.size(), after.size() - at - line.size());
    const std::string_view old(before);
    // replaced the value of one line
    if (old.size() > head.size() + tail.size() && old.starts_with(head) && old.ends_with(tail)) {
        const std::string_view replaced = old.substr(head.size(), old.size() - head.size() - tail.size());
        if (replaced.find_first_of("\r\n") == std::string_view::npos && replaced.starts_with(line.substr(0, kept)) &&
            (head.empty() || endsWithLineEnd(head)) && (tail.empty() || tail.front() == '\r' || tail.front() == '\n'))
            return true;
    }
    if (line != key + "=" + value)
        return false;
    // added after a line, with that line's line end
    if (endsWithLineEnd(head) && tail.starts_with(lastLineEnd(head)) && old.starts_with(head) &&
        old.substr(head.size()) == tail.substr(lastLineEnd(head).size()))
        return true;
    if (!tail.empty() && !isLineEnd(tail))
        return false;
    // added after an unterminated last line
    if (tail.empty() && !old.empty() && !endsWithLineEnd(old) && head.starts_with(old) &&
        isLineEnd(head.substr(old.size())))
        return true;
    // added in a new section at the end
    if (!head.starts_with(old) || !isLineEnd(tail))
        return false;
    std::string_view added = head.substr(old.size());
    if (!old.empty() && !endsWithLineEnd(old)) {
        const std::size_t endSize = added.starts_with("\r\n") ? 2 : 1;
        if (!isLineEnd(added.substr(0, endSize)))
            return false;
        added.remove_prefix(endSize);
    }
    return added.starts_with("[Setup]") && isLineEnd(added.substr(7));
}

// A value that the text does not hold yet, so that its key line can be found afterwards.
std::string freshValue(const std::string& text, const char* stem)
{
    for (unsigned k = 0;; ++k)
        if (const std::string value = stem + std::to_string(k); text.find(value) == std::string::npos)
            return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    const std::string& path = scratchFile();
    store(path, content);
    for (const char* key : {"Port", "Address"})
        if (readProfileString("Setup", key, "fallback", path).size() >= PrivateProfile::BufferSize)
            std::abort();

    const ProfileText decoded = decodeProfileText(content);
    if (encodeProfileText(decoded) != content)
        std::abort();

    const std::string port = freshValue(decoded.text, "LPT");
    const std::string withPort = profileWithKey(decoded.text, "Setup", "Port", port);
    if (!onlyTheLineChanged(decoded.text, withPort, "Port", port))
        std::abort();
    const std::string address = freshValue(withPort, "7");
    const std::string withBoth = profileWithKey(withPort, "Setup", "Address", address);
    if (!onlyTheLineChanged(withPort, withBoth, "Address", address))
        std::abort();

    if (!writeProfileStrings({{"Setup", "Port", port}, {"Setup", "Address", address}}, path))
        std::abort();
    if (load(path) != encodeProfileText({decoded.encoding, withBoth, decoded.trailer}))
        std::abort();
    if (readProfileString("Setup", "Port", "", path) != port ||
        readProfileString("Setup", "Address", "", path) != address)
        std::abort();
    return 0;
}
