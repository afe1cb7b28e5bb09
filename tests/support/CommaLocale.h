// CommaLocale: a locale that writes a decimal comma, made for the test and set while it lives.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

#include "TempDir.h"

// The system may have no such locale installed: it is compiled from the de_DE source into a folder of
// the test's own. Where that cannot be done, set() is false and the test is to be skipped, since no
// other locale could show a decimal point that follows it.
class CommaLocale {
public:
    CommaLocale()
    {
        const std::string build = "localedef -i de_DE -f UTF-8 " + folder_.file("de_DE.UTF-8") + " 2>/dev/null";
        if (std::system(build.c_str()) != 0)
            return;
        ::setenv("LOCPATH", folder_.path().c_str(), 1);
        set_ = std::setlocale(LC_ALL, "de_DE.UTF-8") && std::string(std::localeconv()->decimal_point) == ",";
    }
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool set() const { return set_; }

private:
    TempDir folder_;
    bool set_ = false;
};
