// Ctl: settings as the window reads them, the driver opened once, and one command.
#include "cli/Ctl.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <unistd.h>

#include "settings/ProgramDirectory.h"
#include "settings/Settings.h"
#include "measure/ConsistentCount.h"
#include "cli/Pace.h"
#include "cli/Watch.h"
#include "cli/WatchRecord.h"
#include "measure/ModuleCommands.h"
#include "measure/ModuleSearch.h"
#include "measure/Stopwatch.h"
#include "measure/WallClock.h"
#include "port/PrinterPort.h"
#include "port/PortLib.h"
#include "port/PrinterPortBus.h"
#include "port/VicPort.h"

namespace {

// A missing file gives the window's defaults; one that is there but cannot be read is an error. Opened
// without blocking: a FIFO in its place would otherwise wait for a writer for good; the settings layer
// then reads it, like anything but a regular file, as missing.
std::optional<std::string> unreadableReason(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::nullopt : std::optional<std::string>(std::strerror(errno));
    char byte;
    const bool readable = ::read(fd, &byte, 1) >= 0;
    const int readError = errno;
    ::close(fd);
    return readable ? std::nullopt : std::optional<std::string>(std::strerror(readError));
}

struct Target {
    std::string portName;
    std::uint8_t address;
};

// "on LPT1 (LPT1: /dev/parport0: permission denied; ...)": the port as the bus picks it, and the driver's line.
std::string whereLine(TVicPort& driver, const Target& target)
{
    const PrinterPortRegisters port = printerPortRegisters(target.portName);
    const std::string status = driver.PortStatusText(port.data);
    return std::string("on ") + (port.data == Lpt2Registers.data ? "LPT2" : "LPT1") +
           (status.empty() ? std::string() : " (" + status + ")");
}

int readOnce(RegisterBus& bus, TVicPort& driver, const Target& target, const CtlContext& context)
{
    ConsistentCount reader(bus, target.address);
    WatchRecord record;
    const RecordRow row = record.add(reader.readTimed(context.clock));
    if (!row.answered) {
        context.err << noAnswerLine(target.address, whereLine(driver, target)) << "\n";
        return 1;
    }
    if (!row.ticks) {
        context.err << "qx580ctl: every reading at address " << int(target.address) << " was torn\n";
        return 1;
    }
    context.out << readingLine(row, false);
    return 0;
}

int find(RegisterBus& bus, TVicPort& driver, const Target& target, const CtlContext& context)
{
    const auto found = findModuleAddresses(bus);
    for (const std::uint8_t address : found)
        context.out << int(address) << "\n";
    if (found.empty())
        context.err << "qx580ctl: no module found " << whereLine(driver, target) << "\n";
    return found.empty() ? 1 : 0;
}

int watch(RegisterBus& bus, TVicPort& driver, const Target& target, const CtlOptions& options,
          const CtlContext& context)
{
    std::ofstream file;
    const bool toStdout = options.csvPath == "-";
    if (!options.csvPath.empty() && !toStdout) {
        file.open(options.csvPath, std::ios::binary | std::ios::trunc);
        if (!file) {
            context.err << "qx580ctl: cannot write " << options.csvPath << ": " << std::strerror(errno) << "\n";
            return 2;
        }
    }
    std::ostream& rows = file.is_open() ? file : context.out;
    // with the CSV on standard output, everything else goes beside it
    std::ostream& reports = toStdout ? context.err : context.out;
    const WatchSettings settings{target.address,    options.interval,  options.duration,
                                 options.report,    options.keepGoing, whereLine(driver, target)};
    const std::unique_ptr<Pace> pace = context.makePace();
    const int status = runWatch(bus, context.clock, *pace, settings, {rows, !options.csvPath.empty(), reports, context.err});
    if (file.is_open()) {
        file.close();
        if (file.fail()) {
            context.err << "qx580ctl: writing " << options.csvPath << " failed\n";
            return 1;
        }
    }
    return status;
}

// The window's button writes; nothing is read back, so there is nothing to report.
int send(ModuleCommand command, RegisterBus& bus, const Target& target, const CtlContext& context)
{
    TStopwatch unused; // the window's stopwatch steps with its commands; here there is none to show
    sendModuleCommand(command, bus, target.address, unused, context.clock);
    return 0;
}

int runOnModule(const CtlOptions& options, const Target& target, const CtlContext& context)
{
    if (options.simPpm && SimBenchCrystalPpm) // only the simulated driver library has a crystal to set
        SimBenchCrystalPpm(*options.simPpm);
    TVicPort driver;
    driver.OpenDriver(); // as the window does: a failed open shows in the answers and the driver's line
    PrinterPortBus bus(driver, target.portName);

    switch (options.command) {
    case CtlCommand::Read:
        return readOnce(bus, driver, target, context);
    case CtlCommand::Find:
        return find(bus, driver, target, context);
    case CtlCommand::Watch:
        return watch(bus, driver, target, options, context);
    case CtlCommand::Start:
        return send(ModuleCommand::Start, bus, target, context);
    case CtlCommand::Stop:
        return send(ModuleCommand::Stop, bus, target, context);
    case CtlCommand::Reset:
        return send(ModuleCommand::Reset, bus, target, context);
    case CtlCommand::Plot:
        break; // runs without a port
    }
    return 2;
}

} // namespace

int runCtl(const std::vector<std::string>& arguments, const CtlContext& context)
{
    const CtlParse parse = parseCtlArguments(arguments);
    if (!parse.options) {
        (parse.status == 0 ? context.out : context.err) << parse.text;
        return parse.status;
    }
    const CtlOptions& options = *parse.options;
    if (options.command == CtlCommand::Plot)
        return context.plot(options);

    Target target{"", 0};
    if (!options.port || !options.address) {
        const std::string path = settingsFilePath(settingsDirectory(context.programDirectory));
        if (const auto reason = unreadableReason(path)) {
            context.err << "qx580ctl: cannot read the settings file " << path << ": " << *reason << "\n";
            return 2;
        }
        loadSettings(path, target.portName, target.address);
    }
    if (options.port)
        target.portName = *options.port;
    if (options.address)
        target.address = *options.address;
    return runOnModule(options, target, context);
}
