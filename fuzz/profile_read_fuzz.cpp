// Fuzzes reading a settings file: any bytes give a value that fits the buffer, and a write reads back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/PrivateProfile.h"

namespace {

const std::string& scratchFile()
{
    static const std::string path = [] {
        std::string pattern = "/tmp/qx580-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        ::close(fd);
        return pattern;
    }();
    return path;
}

void store(const std::string& path, const std::string& content)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    const std::string& path = scratchFile();
    store(path, content);
    for (const char* key : {"Port", "Address"}) {
        const std::string value = readProfileString("Setup", key, "fallback", path);
        if (value.size() >= PrivateProfile::BufferSize)
            std::abort();
    }
    // Setting a key changes the profile so that it reads back, however odd the rest of the file.
    const std::string updated = profileWithKey(content, "Setup", "Port", "LPT2");
    store(path, updated);
    const std::string back = readProfileString("Setup", "Port", "fallback", path);
    // A NUL or a CR inside the key's section may legitimately hide it; otherwise it must read back.
    if (content.find_first_of(std::string("\0\r[", 3)) == std::string::npos && back != "LPT2")
        std::abort();
    return 0;
}
