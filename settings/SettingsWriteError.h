// SettingsWriteError: the write error of a settings file, with the system's reason beside its text.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

// what() is the text the user is shown in a box, "Unable to write to <path>", the same whatever the
// reason; a caller that can say more (a line on standard error) takes the reason from cause().
class SettingsWriteError final : public std::runtime_error {
public:
    SettingsWriteError(const std::string& path, int error)
        : std::runtime_error("Unable to write to " + path), path_(path), error_(error)
    {
    }

    const std::string& path() const { return path_; }
    // The system's error number, such as EACCES or EISDIR.
    int error() const { return error_; }
    std::string cause() const { return std::generic_category().message(error_); }

private:
    std::string path_;
    int error_;
};
