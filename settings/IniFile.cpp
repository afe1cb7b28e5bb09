// TIniFile: the private-profile layer with integer text on top and the write error.
#include "settings/IniFile.h"

#include <cerrno>

#include "settings/IntegerText.h"
#include "settings/SettingsWriteError.h"

// The value comes back cut to fewer than PrivateProfile::BufferSize bytes, at a character
// boundary, even when it is the default.
std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue, FileStatus* status) const
{
    return readProfileString(section, key, defaultValue, path_, status);
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                                   std::int32_t defaultValue) const
{
    // With an empty default, a missing key, a bare key and text that is no integer all fail the
    // parse and give defaultValue; "12abc" gives the default.
    return parseIntegerText(ReadString(section, key, "")).value_or(defaultValue);
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    // Nothing reaches the file until UpdateFile; entries are applied in order, so a second write
    // of the same key wins.
    pending_.push_back({section, key, value});
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::UpdateFile()
{
    if (!writeProfileStrings(pending_, path_))
        throw SettingsWriteError(path_, errno); // the failed save leaves its reason in errno
    // Cleared only after a successful save: after the throw the writes stay pending, and a later
    // UpdateFile tries them again.
    pending_.clear();
}
