// ProgramDirectory: the real directory of the running executable, where its settings and help files live.
#pragma once

#include <string>

// With its trailing separator; links are resolved and the current directory plays no part.
std::string programDirectory();
