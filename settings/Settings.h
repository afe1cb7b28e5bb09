// Settings: the port name and module base address kept in "qx580.ini", in the folder settingsDirectory gives.
#pragma once

#include <cstdint>
#include <string>

#include "settings/ProfileFile.h"

// The settings file in `directory`, which ends in its separator.
std::string settingsFilePath(const std::string& directory);

// Never fails: a missing or unreadable file, a missing section or key, or an address that is not integer
// text, gives the defaults, which are the port name held before and 132. Returns whether the file was
// read, missing, or there and unreadable, and why, for a caller that tells the user where its values came from.
FileStatus loadSettings(const std::string& path, std::string& portName, std::uint8_t& moduleAddress);
// Both keys reach the file together, "Port" first in a new file, its missing folders created; raises the
// write error, with nothing written, when the file cannot be written.
void saveSettings(const std::string& path, const std::string& portName, std::uint8_t moduleAddress);
