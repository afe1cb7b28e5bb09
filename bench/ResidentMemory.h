// ResidentMemory: the resident set size of this process, as the kernel counts it.
#pragma once

#include <fstream>
#include <string>

inline long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}
