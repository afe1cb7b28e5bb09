// Fuzzes the settings file: any bytes read without fault, decode back to the same bytes, and a save of
// Port and Address reads back with every byte outside their two lines unchanged.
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

// `after` is `before` with exactly one change that involves `line`: it replaced the text of one line,
// it was added as a line of its own after a line, it was added after an unterminated last line, or
// it was added at the end in a new section "[Setup]".
bool onlyTheLineChanged(const std::string& before, const std::string& after, const std::string& line)
{
    const std::size_t at = after.find(line);
    if (at == std::string::npos || after.find(line, at + 1) != std::string::npos)
        return false;
    const std::string_view head(after.data(), at);
    const std::string_view tail(after.data() + at + line.size(), after.size() - at - line.size());
    const std::string_view old(before);
    // replaced the text of one line
    if (old.size() > head.size() + tail.size() && old.starts_with(head) && old.ends_with(tail)) {
        const std::string_view replaced = old.substr(head.size(), old.size() - head.size() - tail.size());
        if (replaced.find_first_of("\r\n") == std::string_view::npos && (head.empty() || endsWithLineEnd(head)) &&
            (tail.empty() || tail.front() == '\r' || tail.front() == '\n'))
            return true;
    }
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
    if (!onlyTheLineChanged(decoded.text, withPort, "Port=" + port))
        std::abort();
    const std::string address = freshValue(withPort, "7");
    const std::string withBoth = profileWithKey(withPort, "Setup", "Address", address);
    if (!onlyTheLineChanged(withPort, withBoth, "Address=" + address))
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
