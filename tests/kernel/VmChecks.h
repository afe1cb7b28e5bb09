// VmChecks: how the programs run inside the test VM report: one "CHECK name: ok|FAIL - detail" line each.
#pragma once

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace VmChecks {
inline int failures = 0;
}

inline void check(const std::string& name, bool ok, const std::string& detail)
{
    std::cout << "CHECK " << name << ": " << (ok ? "ok" : "FAIL") << " - " << detail << std::endl;
    VmChecks::failures += ok ? 0 : 1;
}

inline std::string hexByte(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

inline std::vector<std::string> linesWith(const std::string& text, const std::string& part)
{
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}
