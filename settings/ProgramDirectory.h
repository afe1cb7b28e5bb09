// ProgramDirectory: the real directory of the running executable, and where its settings and help files live.
#pragma once

#include <string>

// With its trailing separator; links are resolved and the current directory plays no part. Where the
// kernel's record of the executable cannot be read (no /proc), `fallback`, which the caller gets from
// elsewhere; `selfLink` names that record.
std::string programDirectory(const std::string& fallback, const char* selfLink = "/proc/self/exe");

// The bin folder of the install prefix this program was configured for, with its separator.
std::string installedProgramDirectory();

// A copy running from its build folder, or from any folder it was copied to, keeps its settings and finds
// its help beside the executable. An installed copy, one in the configured bin folder (also under a
// staging root such as DESTDIR), cannot write there: it keeps its settings in the user's configuration
// folder and reads its help from the prefix's data folder. Both with their separators.
std::string settingsDirectory(const std::string& programDirectory);
std::string helpDirectory(const std::string& programDirectory);
// The helpers that the programs start and nobody runs by hand: an installed copy's are in the prefix's
// libexec/qx580/, any other copy's beside it. With its separator.
std::string helperDirectory(const std::string& programDirectory);
// How this copy's user opens the manual page `page` in a shell: "man PAGE" for an installed copy, and for
// one without the page beside it, which may have it installed; else man -l with the page's path.
std::string manualCommand(const std::string& programDirectory, const std::string& page);

// The settings folder of an installed copy: $XDG_CONFIG_HOME/qx580/ when that is an absolute path, else
// ~/.config/qx580/; empty when the user has no home folder.
std::string userSettingsDirectory();

