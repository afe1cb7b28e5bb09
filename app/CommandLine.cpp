// CommandLine: --help, --version, Qt's options, unknown arguments and the missing display, each saying which
// program it is.
#include "app/CommandLine.h"

#include <algorithm>
#include <optional>

#include "Version.h"
#include "app/QtOptions.h"

namespace {

// A null pointer and an empty string both count as unset, so "DISPLAY=" names no display.
bool isSet(const char* value) { return value && *value; }

// An unset QT_QPA_PLATFORM gives an empty list, which displayFound treats as naming no platform.
std::string_view platformList(const DisplayEnvironment& environment)
{
    return isSet(environment.qpaPlatform) ? environment.qpaPlatform : "";
}

// substr stops at the text's end, so a text shorter than the prefix compares unequal instead of
// going out of range.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A platform named in QT_QPA_PLATFORM needs its own kind of display; offscreen and the like need none.
bool platformFindsDisplay(std::string_view platform, const DisplayEnvironment& environment)
{
    // The match is on the prefix, so "wayland-egl" needs WAYLAND_DISPLAY just as "wayland" does.
    if (startsWith(platform, "xcb"))
        return isSet(environment.xDisplay);
    if (startsWith(platform, "wayland"))
        return isSet(environment.waylandDisplay);
    // Any other platform, offscreen among them, is taken to need no display variable.
    return true;
}

// Qt tries the platforms of a list such as "wayland;xcb" in turn, so one that finds its display will do.
bool displayFound(const DisplayEnvironment& environment)
{
    // With QT_QPA_PLATFORM "wayland;xcb" and only DISPLAY set, "wayland" finds nothing, then "xcb"
    // finds DISPLAY and the result is true.
    std::string_view platforms = platformList(environment);
    bool named = false;
    while (!platforms.empty()) {
        // find gives npos for the last entry, and min turns that into the entry's full length.
        const std::size_t end = std::min(platforms.find(';'), platforms.size());
        const std::string_view platform = platforms.substr(0, end);
        // min keeps the cut within the view when no ';' follows the last entry.
        platforms.remove_prefix(std::min(end + 1, platforms.size()));
        // Empty entries, as between ";;", are skipped and do not count as named.
        if (platform.empty())
            continue;
        named = true;
        if (platformFindsDisplay(platform, environment))
            return true;
    }
    // Either variable will do only when no platform was named; once platforms are named, all of
    // them failing means no display.
    return !named && (isSet(environment.xDisplay) || isSet(environment.waylandDisplay));
}

std::string helpText(const ProgramIdentity& program)
{
    const std::string name(program.name);
    const std::string what =
        program.simulated
            ? "Timer QX-580 on simulated hardware: the window of qx580 on two simulated printer\n"
              "ports, with a module at 132 on LPT1 and modules at 0 and 4 on LPT2; it needs no\n"
              "hardware and no rights. The simulated bench outlives the program, as hardware\n"
              "does: a module keeps its count and its Start/Stop state when a program ends, and\n"
              "every simulated program of yours (this window, and qx580ctl-sim, the module from\n"
              "a shell) sees the same modules. qx580 is the same program on real printer ports.\n"
            : "Timer QX-580: reads a QX-580 counter/timer module on a printer port and shows\n"
              "its count, sends it Start, Stop and Reset, and searches the port for modules.\n"
              "It drives the real printer ports through the kernel's ppdev driver, which\n"
              "members of the group lp may use. qx580-sim is the same program on simulated\n"
              "hardware, and qx580ctl the module from a shell.\n";
    return "Usage: " + name + " [--help | --version] [Qt's options]\n" + what +
           "The port and the module address are kept in qx580.ini beside the program, or in\n"
           "~/.config/qx580/ for a copy installed from the package.\n"
           "It takes the options of every Qt program, such as -style Fusion, -platform\n"
           "offscreen, -geometry +0+0 or -reverse: they change how the window is shown, not\n"
           "what it does.\n"
           "The manual: " + std::string(program.manual) + "\n";
}

std::string versionText(const ProgramIdentity& program)
{
    // One line: the name, the version, and a marker for the simulated bench.
    return std::string(program.name) + " " + Version + (program.simulated ? " (simulated hardware)" : "") + "\n";
}

// `platformNamedBy`: what named the platforms, as the user wrote it ("QT_QPA_PLATFORM=" or "-platform ").
std::string noDisplayText(const ProgramIdentity& program, const DisplayEnvironment& environment,
                          std::string_view platformNamedBy)
{
    const std::string_view platforms = platformList(environment);
    // An unset list blames the two variables; a named one is quoted as the user gave it, e.g.
    // "-platform xcb finds no display".
    const std::string why = platforms.empty()
                                ? "DISPLAY and WAYLAND_DISPLAY are not set"
                                : std::string(platformNamedBy) + std::string(platforms) + " finds no display";
    return std::string(program.name) + ": cannot open its window without a graphical session (" + why +
           "); start it from the desktop, or over ssh with -X, or use " + ctlName(program) +
           " for the module in a shell\n";
}

CommandLineOutcome exitWith(int code, std::string output, std::string error)
{
    // An exit passes no Qt arguments and no window placement.
    return {false, code, std::move(output), std::move(error), {}, false};
}

} // namespace

std::string ctlName(const ProgramIdentity& program) { return program.simulated ? "qx580ctl-sim" : "qx580ctl"; }

CommandLineOutcome readCommandLine(const std::vector<std::string>& arguments, const ProgramIdentity& program,
                                   const DisplayEnvironment& environment)
{
    const std::string name(program.name);
    const std::string seeHelp = " (see " + name + " --help)\n";
    // Only the first refusal is reported; later ones are still skipped so that the whole line is
    // read.
    std::optional<std::string> refused; // the first argument refused; --help and --version still win
    std::vector<std::string> qtArguments;
    bool placedByQt = false;
    DisplayEnvironment display = environment; // as Qt will see it: its options outrank the variables
    std::string_view platformNamedBy = "QT_QPA_PLATFORM=";
    for (std::size_t i = 0; i < arguments.size();) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h")
            return exitWith(0, helpText(program), "");
        if (argument == "--version")
            return exitWith(0, versionText(program), "");
        // A length of 0 means the argument is not one of Qt's options.
        const QtOption option = readQtOption(std::span(arguments).subspan(i));
        if (option.length == 0 || option.valueMissing) {
            if (!refused)
                refused = option.length == 0 ? "unknown argument '" + argument + "'"
                                             : "option '" + argument + "' needs a value";
            // At least one, so the loop always moves on; a refused option with a value is skipped
            // whole.
            i += std::max<std::size_t>(option.length, 1);
            continue;
        }
        if (option.name == "platform") {
            // The value is the next argument, and the pointer borrows that argument's storage,
            // which lasts for this call.
            display.qpaPlatform = arguments[i + 1].c_str();
            platformNamedBy = "-platform ";
        } else if (option.name == "display") {
            // -display replaces DISPLAY only, so WAYLAND_DISPLAY still counts for the check below.
            display.xDisplay = arguments[i + 1].c_str();
        }
        placedByQt = placedByQt || option.name == "geometry" || option.name == "qwindowgeometry";
        // The option is copied with its value, in order, for QApplication.
        qtArguments.insert(qtArguments.end(), arguments.begin() + i, arguments.begin() + i + option.length);
        i += option.length;
    }
    // The refusal is reported only after the loop, so "--bogus --help" still prints help and exits
    // 0.
    if (refused)
        return exitWith(2, "", name + ": " + *refused + seeHelp);
    // The display is checked only once every argument has been accepted, using the platform and
    // display Qt's options gave.
    if (!displayFound(display))
        return exitWith(1, "", noDisplayText(program, display, platformNamedBy));
    return {true, 0, "", "", std::move(qtArguments), placedByQt};
}
