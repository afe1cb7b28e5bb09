// StatusCopy: how a driver library hands a status line across its C door.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

// Copies as much of `line` as fits with its NUL into `text` and returns the length of the whole line.
inline std::int32_t copyStatus(const std::string& line, char* text, std::int32_t size)
{
    if (text && size > 0) {
        const std::size_t kept = std::min(line.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(text, line.data(), kept);
        text[kept] = '\0';
    }
    return static_cast<std::int32_t>(line.size());
}
