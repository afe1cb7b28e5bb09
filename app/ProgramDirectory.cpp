// ProgramDirectory: from the kernel's own record of the running executable.
#include "app/ProgramDirectory.h"

#include <filesystem>

std::string programDirectory()
{
    const auto executable = std::filesystem::read_symlink("/proc/self/exe");
    return executable.parent_path().string() + "/";
}
