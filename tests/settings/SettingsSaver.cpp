// A program that saves the settings, for tests that run a save in a process of its own: preloaded with
// a fault, or killed in the middle. Usage: settings_saver PATH FIRST [COUNT]; without COUNT it saves for
// ever. Exit 0 when every save succeeded, 1 with the error on standard error when one failed.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "settings/Settings.h"

int main(int argc, char* argv[])
{
    if (argc != 3 && argc != 4)
        return 2;
    // Save k holds port "P<k>" and address k mod 256, so a reader can tell a whole save from a torn one;
    // k starts where the caller says, so that no run writes what an earlier one left.
    const unsigned long first = std::stoul(argv[2]);
    const unsigned long end = argc == 4 ? first + std::stoul(argv[3]) : 0;
    for (unsigned long k = first; argc == 3 || k < end; ++k) {
        try {
            // appended, not "P" + a temporary: g++ 12 at -O3 warns falsely (-Wrestrict) about that
            std::string port = "P";
            port += std::to_string(k);
            saveSettings(argv[1], port, static_cast<std::uint8_t>(k));
        } catch (const std::runtime_error& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
    }
    return 0;
}
