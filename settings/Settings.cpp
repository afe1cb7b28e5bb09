// Settings: section "Setup", keys "Port" and "Address".
#include "settings/Settings.h"

#include <filesystem>
#include <sys/stat.h>

#include "settings/IniFile.h"

namespace {
const std::string Section = "Setup";
const std::string PortKey = "Port";
const std::string AddressKey = "Address";
constexpr std::int32_t DefaultAddress = 132;

// The user's configuration folder may not exist before the first save. Folders are made private, as
// configuration folders are; one that cannot be made shows as the write error of the save.
void createMissingDirectories(const std::filesystem::path& directory)
{
    std::error_code ignored;
    if (directory.empty() || std::filesystem::exists(directory, ignored))
        return;
    createMissingDirectories(directory.parent_path());
    ::mkdir(directory.c_str(), 0700);
}
} // namespace

std::string settingsFilePath(const std::string& directory) { return directory + "qx580.ini"; }

FileStatus loadSettings(const std::string& path, std::string& portName, std::uint8_t& moduleAddress)
{
    const TIniFile ini(path);
    FileStatus status;
    portName = ini.ReadString(Section, PortKey, portName, &status);
    // the low 8 bits, negative values in two's complement: -1 gives 255, 300 gives 44
    moduleAddress = static_cast<std::uint8_t>(ini.ReadInteger(Section, AddressKey, DefaultAddress));
    return status;
}

void saveSettings(const std::string& path, const std::string& portName, std::uint8_t moduleAddress)
{
    createMissingDirectories(std::filesystem::path(path).parent_path());
    TIniFile ini(path);
    ini.WriteString(Section, PortKey, portName);
    ini.WriteInteger(Section, AddressKey, moduleAddress);
    ini.UpdateFile();
}
