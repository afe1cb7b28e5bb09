// ProgramDirectory: from the kernel's own record of the running executable, and the install layout.
#include "settings/ProgramDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

// Set by the build from the configured install folders; absolute, so a match covers whole folder names.
const std::string InstalledBin = QX_INSTALL_BINDIR "/";
const std::string InstalledHelp = QX_INSTALL_DATADIR "/qx580/";
const std::string InstalledHelpers = QX_INSTALL_LIBEXECDIR "/qx580/";

// What precedes the configured bin folder in `programDirectory`: empty for the prefix itself, the staging
// root for a staged copy; nothing for a copy that is not installed.
std::optional<std::string> installRoot(const std::string& programDirectory)
{
    if (!programDirectory.ends_with(InstalledBin))
        return std::nullopt;
    return programDirectory.substr(0, programDirectory.size() - InstalledBin.size());
}

std::string homeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

} // namespace

std::string programDirectory(const std::string& fallback, const char* selfLink)
{
    // readlink itself rather than std::filesystem: at start-up the one call kept that part of the C++
    // library resident for the program's whole run
    std::string executable(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(selfLink, executable.data(), executable.size());
        if (length <= 0)
            return fallback;
        if (static_cast<std::size_t>(length) < executable.size()) {
            executable.resize(static_cast<std::size_t>(length));
            break;
        }
        executable.resize(executable.size() * 2); // cut off: try again with more room
    }
    const std::size_t slash = executable.find_last_of('/');
    return slash == std::string::npos ? fallback : executable.substr(0, slash + 1);
}

std::string installedProgramDirectory() { return InstalledBin; }

std::string settingsDirectory(const std::string& programDirectory)
{
    if (!installRoot(programDirectory))
        return programDirectory;
    // without any home folder the save fails beside the executable, with its usual error
    const std::string user = userSettingsDirectory();
    return user.empty() ? programDirectory : user;
}

std::string helpDirectory(const std::string& programDirectory)
{
    const auto root = installRoot(programDirectory);
    return root ? *root + InstalledHelp : programDirectory;
}

std::string helperDirectory(const std::string& programDirectory)
{
    const auto root = installRoot(programDirectory);
    return root ? *root + InstalledHelpers : programDirectory;
}

std::string manualCommand(const std::string& programDirectory, const std::string& page)
{
    const std::string beside = programDirectory + page + ".1";
    if (installRoot(programDirectory) || ::access(beside.c_str(), R_OK) != 0)
        return "man " + page;
    return "man -l " + beside;
}

std::string userSettingsDirectory()
{
    // a relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (configHome && *configHome == '/')
        base = configHome;
    else if (const std::string home = homeDirectory(); home.starts_with('/'))
        base = std::filesystem::path(home) / ".config";
    else
        return "";
    return (base / "qx580").string() + "/";
}
