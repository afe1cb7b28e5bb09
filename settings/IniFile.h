// TIniFile: typed reads and writes of one settings file; it holds only the path and the writes not yet made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/PrivateProfile.h"

// Reads reach the file at once. Writes are collected and reach it together in UpdateFile, so that a
// save interrupted at any moment leaves either the old settings or the new ones, whole (but for the
// in-place save of a folder that takes no new file, which a kill can tear).
class TIniFile {
public:
    explicit TIniFile(std::string path) : path_(std::move(path)) {}

    // `status` tells whether the file was there and could be read.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue,
                           FileStatus* status = nullptr) const;
    // The default also when the value is not integer text.
    std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t defaultValue) const;
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // In decimal, "-" for negatives, no leading zeros.
    void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);
    // Raises the write error "Unable to write to <path>", a SettingsWriteError with the reason, when the
    // file cannot be written; nothing is written then.
    void UpdateFile();

private:
    std::string path_;
    std::vector<ProfileEntry> pending_;
};
