// ModuleTarget: the command line first, then the settings file, as the window reads it.
#include "cli/ModuleTarget.h"

#include <cstring>

#include "measure/PortState.h"
#include "port/PrinterPortRegisters.h"
#include "port/PrinterPortBus.h"
#include "settings/Settings.h"

// The port's name as printerPortRegisters gives it for portName, whatever spelling the command
// line or the settings file used.
std::string_view ModuleTarget::lpt() const { return printerPortRegisters(portName).name; }

std::string ModuleTarget::where() const
{
    return std::string("on ") + (simulated ? "simulated " : "") + std::string(lpt()) + origin;
}

std::string ModuleTarget::noAnswerLine(const std::string& program, PrinterPortBus& bus) const
{
    if (!bus.PortReached())
        return "";
    return program + ": " + NoModuleAnswers + " at address " + std::to_string(address) + " " + where() + "\n";
}

Result<ModuleTarget> moduleTargetOf(const CtlOptions& options, const std::string& programDirectory, bool simulated)
{
    ModuleTarget target;
    target.simulated = simulated;
    std::string missing;
    if (!options.port)
        missing = "--port";
    // Each option the command line left out is named in `missing`, so the hint names exactly
    // those; with both left out it reads "--port and --address".
    if (!options.address && options.command != CtlCommand::Find) // find searches every address
        missing += missing.empty() ? "--address" : " and --address";
    if (!missing.empty()) {
        const std::string path = programSettingsFile(programDirectory);
        // The settings file fills in both fields first; the command-line values below are written
        // over them afterwards, so a given option always wins over the file.
        const FileStatus status = loadSettings(path, target.portName, target.address);
        if (status.state == FileStatus::State::Unreadable)
            return Failure{"cannot read the settings file " + path + ": " + std::strerror(status.error), 2};
        // With only --port missing and no settings file read, origin is " (the default; choose
        // another with --port)".
        target.origin = " (" + (status.state == FileStatus::State::Read ? "from " + path : std::string("the default")) +
                        "; choose another with " + missing + ")";
    }
    if (options.port)
        target.portName = *options.port;
    if (options.address)
        target.address = *options.address;
    return target;
}
