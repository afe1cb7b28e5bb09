// Ctl: settings as the window reads them, the driver opened once, and one command.
#include "cli/Ctl.h"

#include <cstring>
#include <memory>
#include <optional>

#include "cli/Doctor.h"
#include "cli/Pace.h"
#include "cli/RecordOutput.h"
#include "cli/RecordText.h"
#include "cli/RowStream.h"
#include "cli/ServerWatch.h"
#include "cli/Watch.h"
#include "cli/WatchRecord.h"
#include "cli/serve/Serve.h"
#include "measure/ConsistentCount.h"
#include "measure/CounterPoll.h"
#include "measure/ModuleCommands.h"
#include "measure/ModuleSearch.h"
#include "measure/Stopwatch.h"
#include "port/PortHold.h"
#include "port/PortLib.h"
#include "port/PrinterPort.h"
#include "port/PrinterPortBus.h"
#include "port/VicPort.h"
#include "settings/Settings.h"

namespace {

struct Target {
    std::string portName;
    std::uint8_t address = 0;
    // What a failure adds about what the command line did not give: " (from PATH; choose another with
    // --port and --address)", or empty when it gave both.
    std::string origin;
};

// The module on one port, as the window's bus reaches it.
struct Module {
    const Target& target;
    RegisterBus& bus;
    bool simulated;
};

// "on LPT1": the port as the bus picks it. Why the port cannot be reached, if it cannot, the driver
// library has said in a line of its own on standard error at the port's first use.
std::string whereLine(const Module& module)
{
    return std::string("on ") + (module.simulated ? "simulated " : "") +
           std::string(printerPortOf(module.target.portName)) + module.target.origin;
}

// The line, with its line end, for a reading that found no module; none where the port itself cannot be
// reached: the driver library has told why, and another port or address is no cure for that.
std::string noAnswerLine(const Module& module, const CtlContext& context)
{
    if (!module.bus.PortReached())
        return "";
    return context.program + ": " + NoModuleAnswers + " at address " + std::to_string(module.target.address) + " " +
           whereLine(module) + "\n";
}

int readOnce(const Module& module, const CtlContext& context)
{
    ConsistentCount reader(module.bus, module.target.address);
    WatchRecord record;
    const RecordRow row = record.add(reader.readTimed(context.clock, context.monotonic));
    if (!row.answered) {
        context.err << noAnswerLine(module, context);
        return 1;
    }
    if (!row.ticks) {
        context.err << context.program << ": every reading at address " << int(module.target.address)
                    << " was torn\n";
        return 1;
    }
    context.out << readingLine(row, false);
    return 0;
}

int find(const Module& module, const CtlContext& context)
{
    const ModuleSearchResult result = findModuleAddresses(module.bus);
    if (!result.completed) {
        const std::string line = module.bus.PortLine();
        context.err << context.program << ": the search " << whereLine(module)
                    << " did not complete, the port could not be had" << (line.empty() ? "" : ": " + line) << "\n";
        return 1;
    }
    if (!result.reached)
        return 1; // the driver library has said why, and another port is no cure for that
    for (const std::uint8_t address : result.found)
        context.out << int(address) << "\n";
    if (result.found.empty())
        context.err << context.program << ": no module found " << whereLine(module) << "\n";
    return result.found.empty() ? 1 : 0;
}

// The window's button writes, then one reading: a command into the void is no success.
int send(ModuleCommand command, const Module& module, const CtlContext& context)
{
    TStopwatch unused; // the window's stopwatch steps with its commands; here there is none to show
    const PortHold hold(module.bus, PortWait::Brief); // one claim for the command and its reading
    sendModuleCommand(command, module.bus, module.target.address, unused, context.clock);
    if (readCount(module.bus, module.target.address) != ModuleRegisters::UnansweredCount)
        return 0;
    context.err << noAnswerLine(module, context);
    return 1;
}

// `file` the record's FILE, if it goes to one, opened before the port was touched.
int watch(const Module& module, const CtlOptions& options, RecordOutput* file, const CtlContext& context)
{
    RowStream& rows = file ? file->rows() : context.out;
    // with the CSV on standard output, everything else goes beside it
    std::ostream& reports = options.csvPath == "-" ? context.err : context.out;
    WatchSettings settings{module.target.address, options.interval,  options.duration,
                           options.report,        options.keepGoing, context.program,
                           [&] { return noAnswerLine(module, context); }};
    const std::unique_ptr<Pace> pace = context.makePace();
    WatchStreams streams{rows, file ? options.csvPath : "standard output", !options.csvPath.empty(), reports,
                         context.err};
    if (file) {
        streams.continues = file->continues();
        streams.header = file->header();
        streams.firstAnswer = [file] { return file->takePlace(); };
    }
    int status = runWatch(module.bus, context.clock, *pace, settings, streams);
    if (file && file->waiting())
        context.err << context.program << ": " << options.csvPath
                    << " is left as it was: no answered reading replaced it\n";
    if (std::string error; file && !file->close(error) && status == 0) {
        context.err << context.program << ": " << error << "\n";
        status = 1;
    }
    return status;
}

int serve(TVicPort& driver, const CtlOptions& options, const Target& target, bool simulated, const CtlContext& context)
{
    const RateWatchMaker makeWatch = [&](const std::string& portName, std::uint8_t address,
                                         std::chrono::nanoseconds interval) {
        return std::make_unique<ServerWatch>(driver, portName, address, interval, context.clock, context.monotonic);
    };
    const InstrumentSetup setup{driver,
                                context.clock,
                                context.monotonic,
                                target.portName,
                                target.address,
                                versionText(simulated),
                                makeWatch,
                                MinimumInterval,
                                MaximumInterval};
    return runServe(setup, {*parseListenAddress(options.listen), options.idle, context.program + " serve"}, context.out,
                    context.err);
}

int runOnModule(const CtlOptions& options, const Target& target, bool simulated, RecordOutput* record,
                const CtlContext& context)
{
    TVicPort driver;
    driver.OpenDriver(); // as the window does: a failed open shows in the answers and the driver's line
    PrinterPortBus bus(driver, target.portName);
    const Module module{target, bus, simulated};

    switch (options.command) {
    case CtlCommand::Doctor:
        return runDoctor({driver, bus, target.portName, target.address, target.origin}, context);
    case CtlCommand::Read:
        return readOnce(module, context);
    case CtlCommand::Find:
        return find(module, context);
    case CtlCommand::Watch:
        return watch(module, options, record, context);
    case CtlCommand::Start:
        return send(ModuleCommand::Start, module, context);
    case CtlCommand::Stop:
        return send(ModuleCommand::Stop, module, context);
    case CtlCommand::Reset:
        return send(ModuleCommand::Reset, module, context);
    case CtlCommand::Serve:
        return serve(driver, options, target, simulated, context);
    case CtlCommand::Plot:
    case CtlCommand::PowerCycle:
        break; // run without a port
    }
    return 2;
}

// The port and address from the command line, and what it left out from the settings file, as the
// window reads it; nullopt after the line about a settings file that is there and cannot be read.
std::optional<Target> targetOf(const CtlOptions& options, const CtlContext& context)
{
    Target target;
    std::string missing;
    if (!options.port)
        missing = "--port";
    if (!options.address && options.command != CtlCommand::Find) // find searches every address
        missing += missing.empty() ? "--address" : " and --address";
    if (!missing.empty()) {
        const std::string path = programSettingsFile(context.programDirectory);
        const FileStatus status = loadSettings(path, target.portName, target.address);
        if (status.state == FileStatus::State::Unreadable) {
            context.err << context.program << ": cannot read the settings file " << path << ": "
                        << std::strerror(status.error) << "\n";
            return std::nullopt;
        }
        target.origin = " (" + (status.state == FileStatus::State::Read ? "from " + path : std::string("the default")) +
                        "; choose another with " + missing + ")";
    }
    if (options.port)
        target.portName = *options.port;
    if (options.address)
        target.address = *options.address;
    return target;
}

int runCommand(const CtlOptions& options, CtlDriver driver, const CtlContext& context)
{
    if (options.command == CtlCommand::Plot)
        return context.plot(options);
    if (options.simPpm) // offered only where the library has a crystal to set, before the bench is made
        SimBenchCrystalPpm(*options.simPpm);
    if (options.command == CtlCommand::PowerCycle) // offered only where the library has a bench to power
        return SimBenchPowerCycle() != 0 ? 0 : 1;    // where no bench can be had, the library has said why
    const auto target = targetOf(options, context);
    if (!target)
        return 2;
    std::unique_ptr<RecordOutput> record;
    if (options.command == CtlCommand::Watch && !options.csvPath.empty() && options.csvPath != "-") {
        int status = 0;
        std::string error;
        const RecordMode mode =
            options.csvForce ? RecordMode::Force : options.csvAppend ? RecordMode::Append : RecordMode::New;
        if (!(record = RecordOutput::open(options.csvPath, mode, status, error))) {
            context.err << context.program << ": " << error << "\n";
            return status;
        }
    }
    return runOnModule(options, *target, driver.simulated(), record.get(), context);
}

} // namespace

int runCtl(const std::vector<std::string>& arguments, const CtlContext& context)
{
    const CtlDriver driver{SimBenchCrystalPpm != nullptr, SimBenchPowerCycle != nullptr};
    const CtlParse parse = parseCtlArguments(arguments, context.program, driver);
    int status = parse.status;
    if (parse.options)
        status = runCommand(*parse.options, driver, context);
    else
        (status == 0 ? static_cast<std::ostream&>(context.out) : context.err) << parse.text;
    if (status == 0 && !context.out.flush()) {
        context.err << context.program << ": cannot write standard output: " << std::strerror(context.out.error())
                    << "\n";
        status = 1;
    }
    return status;
}
