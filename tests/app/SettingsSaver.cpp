// A program that saves the settings over and over, for the test that kills it in the middle of a save.
#include <cstdio>
#include <string>

#include "app/Settings.h"

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 2;
    // Save k holds port "P<k>" and address k mod 256, so a reader can tell a whole save from a torn one;
    // k starts where the caller says, so that no run writes what an earlier one left.
    for (unsigned long k = std::stoul(argv[2]);; ++k)
        saveSettings(argv[1], "P" + std::to_string(k), static_cast<std::uint8_t>(k));
}
