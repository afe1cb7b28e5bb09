// CommandLine: --help, --version, unknown arguments and the missing display.
#include "app/CommandLine.h"

#include "Version.h"

namespace {

bool isSet(const char* value) { return value && *value; }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A platform named in QT_QPA_PLATFORM needs its own kind of display; offscreen and the like need none.
bool displayFound(const DisplayEnvironment& environment)
{
    const std::string_view platform = isSet(environment.qpaPlatform) ? environment.qpaPlatform : "";
    if (platform.empty())
        return isSet(environment.xDisplay) || isSet(environment.waylandDisplay);
    if (startsWith(platform, "xcb"))
        return isSet(environment.xDisplay);
    if (startsWith(platform, "wayland"))
        return isSet(environment.waylandDisplay);
    return true;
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
