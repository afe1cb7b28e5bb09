// ProgramDirectory: the real directory of the running executable, where its settings and help files live.
#pragma once

#include <string>

// With its trailing separator; links are resolved and the current directory plays no part. Where the
// kernel's record of the executable cannot be read (no /proc), `fallback`, which the caller gets from
// elsewhere; `selfLink` names that record.
std::string programDirectory(const std::string& fallback, const char* selfLink = "/proc/self/exe");
