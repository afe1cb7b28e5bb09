// ProgramDirectory: from the kernel's own record of the running executable.
#include "app/ProgramDirectory.h"

#include <filesystem>

std::string programDirectory(const std::string& fallback, const char* selfLink)
{
    std::error_code error;
    const auto executable = std::filesystem::read_symlink(selfLink, error);
    if (error || executable.empty())
        return fallback;
    return executable.parent_path().string() + "/";
}
