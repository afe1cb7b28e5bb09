// CommandLine: --help, --version, unknown arguments and the missing display.
#include "app/CommandLine.h"

#include <algorithm>

#include "Version.h"

namespace {

bool isSet(const char* value) { return value && *value; }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A platform named in QT_QPA_PLATFORM needs its own kind of display; offscreen and the like need none.
bool platformFindsDisplay(std::string_view platform, const DisplayEnvironment& environment)
{
    if (startsWith(platform, "xcb"))
        return isSet(environment.xDisplay);
    if (startsWith(platform, "wayland"))
        return isSet(environment.waylandDisplay);
    return true;
}

// Qt tries the platforms of a list such as "wayland;xcb" in turn, so one that finds its display will do.
bool displayFound(const DisplayEnvironment& environment)
{
    std::string_view platforms = isSet(environment.qpaPlatform) ? environment.qpaPlatform : "";
    bool named = false;
    while (!platforms.empty()) {
        const std::size_t end = std::min(platforms.find(';'), platforms.size());
        const std::string_view platform = platforms.substr(0, end);
        platforms.remove_prefix(std::min(end + 1, platforms.size()));
        if (platform.empty())
            continue;
        named = true;
        if (platformFindsDisplay(platform, environment))
            return true;
    }
    return !named && (isSet(environment.xDisplay) || isSet(environment.waylandDisplay));
}

CommandLineOutcome exitWith(int code, std::string output, std::string error)
{
    return {false, code, std::move(output), std::move(error)};
}

} // namespace

CommandLineOutcome readCommandLine(const std::vector<std::string>& arguments, std::string_view program,
                                   const DisplayEnvironment& environment)
{
    const std::string name(program);
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h")
            return exitWith(0,
                            "Usage: " + name + " [--help | --version]\n"
                            "Timer QX-580: reads a QX-580 counter/timer module on a printer port and shows its count.\n"
                            "The port and the module address are kept in qx580.ini beside the program, or in\n"
                            "~/.config/qx580/ for a copy installed from the package.\n",
                            "");
        if (argument == "--version")
            return exitWith(0, name + " " + Version + "\n", "");
    }
    if (!arguments.empty())
        return exitWith(2, "", name + ": unknown argument '" + arguments.front() + "' (see " + name + " --help)\n");
    if (!displayFound(environment))
        return exitWith(1, "",
                        name + ": needs a graphical session, and no display was found (DISPLAY is not set); "
                               "to run without one, as tests do, set QT_QPA_PLATFORM=offscreen\n");
    return {true, 0, "", ""};
}
