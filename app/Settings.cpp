// Settings: section "Setup", keys "Port" and "Address".
#include "app/Settings.h"

#include "app/IniFile.h"

namespace {
const std::string Section = "Setup";
const std::string PortKey = "Port";
const std::string AddressKey = "Address";
constexpr std::int32_t DefaultAddress = 132;
} // namespace

// The directory must end with its separator: "/opt/qx/" gives "/opt/qx/qx580.ini", while "/opt/qx"
// would give "/opt/qxqx580.ini".
std::string settingsFilePath(const std::string& programDirectory) { return programDirectory + "qx580.ini"; }

void loadSettings(const std::string& path, std::string& portName, std::uint8_t& moduleAddress)
{
    const TIniFile ini(path);
    // The caller's port name is its own default, so a file without the key leaves the name as it
    // was passed in.
    portName = ini.ReadString(Section, PortKey, portName);
    // the low 8 bits, negative values in two's complement: -1 gives 255, 300 gives 44
    moduleAddress = static_cast<std::uint8_t>(ini.ReadInteger(Section, AddressKey, DefaultAddress));
}

void saveSettings(const std::string& path, const std::string& portName, std::uint8_t moduleAddress)
{
    TIniFile ini(path);
    ini.WriteString(Section, PortKey, portName);
    // The byte is widened to an integer, so the file holds 0 to 255, which a load reads back
    // unchanged.
    ini.WriteInteger(Section, AddressKey, moduleAddress);
    ini.UpdateFile();
}
