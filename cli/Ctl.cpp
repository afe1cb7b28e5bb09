// Ctl: the command line parsed, the settings read as the window reads them, the driver opened once, one command.
#include "cli/Ctl.h"

#include <cstring>
#include <memory>

#include "cli/Doctor.h"
#include "cli/Find.h"
#include "cli/ModuleTarget.h"
#include "cli/OneReading.h"
#include "cli/Pace.h"
#include "record/RecordOutput.h"
#include "record/RowStream.h"
#include "cli/Watch.h"
#include "serve/Serve.h"
#include "port/PortLib.h"
#include "port/PrinterPortBus.h"
#include "port/VicPort.h"
#include "settings/ProgramDirectory.h"

namespace {

// The FILE of watch --csv, opened before the port is touched; nullptr where the rows go to the terminal
// or standard output.
Result<std::unique_ptr<RecordOutput>> openRecord(const CtlOptions& options)
{
    if (options.command != CtlCommand::Watch || options.csvPath.empty() || options.csvPath == "-")
        return std::unique_ptr<RecordOutput>();
    const RecordMode mode =
        options.csvForce ? RecordMode::Force : options.csvAppend ? RecordMode::Append : RecordMode::New;
    return RecordOutput::open(options.csvPath, mode);
}

// The command ends before it reaches the port: its line, and its exit status.
int refused(const Failure& failure, const CtlContext& context)
{
    context.err << context.program << ": " << failure.error << "\n";
    return failure.status;
}

// The window's button that a command of the same name stands for.
ModuleCommand buttonOf(CtlCommand command)
{
    if (command == CtlCommand::Start)
        return ModuleCommand::Start;
    return command == CtlCommand::Stop ? ModuleCommand::Stop : ModuleCommand::Reset;
}

// The instrument on the target's port and address.
int serve(TVicPort& driver, const CtlOptions& options, const ModuleTarget& target, const CtlProcess& process,
          const CtlContext& context)
{
    const InstrumentSetup setup{driver,
                                process.clock,
                                process.monotonic,
                                target.portName,
                                target.address,
                                versionText(target.simulated),
                                MinimumInterval,
                                MaximumInterval};
    return runServe(setup, {*parseListenAddress(options.listen), options.idle, context.program + " serve"}, context.out,
                    context.err);
}

int onModule(const CtlOptions& options, const ModuleTarget& target, RecordOutput* record, const CtlProcess& process,
             const CtlContext& context)
{
    TVicPort driver;
    driver.OpenDriver(); // as the window does: a failed open shows in the answers and the driver's line
    PrinterPortBus bus(driver, target.portName);
    switch (options.command) {
    case CtlCommand::Doctor:
        return runDoctor(driver, bus, target, process.clock, *process.makePace(), context);
    case CtlCommand::Read:
        return readOnce(bus, target, process.clock, process.monotonic, context);
    case CtlCommand::Find:
        return findModules(bus, target, context);
    case CtlCommand::Watch:
        return watchCommand(bus, target, options, record, process.clock, *process.makePace(), context);
    case CtlCommand::Start:
    case CtlCommand::Stop:
    case CtlCommand::Reset:
        return sendCommand(buttonOf(options.command), bus, target, context);
    case CtlCommand::Serve:
        return serve(driver, options, target, process, context);
    case CtlCommand::Plot:
    case CtlCommand::PowerCycle:
        break; // run without a port
    }
    return 2;
}

int runCommand(const CtlOptions& options, const CtlProcess& process, const CtlContext& context)
{
    if (options.command == CtlCommand::Plot)
        return process.plot(options);
    const PortLibTable& library = *PortLibrary();
    if (options.simPpm) // offered only where the library has a crystal to set, before the bench is made
        library.benchCrystalPpm(*options.simPpm);
    if (options.command == CtlCommand::PowerCycle) // offered only where the library has a bench to power
        return library.benchPowerCycle() != 0 ? 0 : 1; // where no bench can be had, the library has said why
    const Result<ModuleTarget> target = moduleTargetOf(options, process.programDirectory, library.simulated);
    if (!target)
        return refused(target.failure(), context);
    const Result<std::unique_ptr<RecordOutput>> record = openRecord(options);
    if (!record)
        return refused(record.failure(), context);
    return onModule(options, *target, record->get(), process, context);
}

} // namespace

int runCtl(const std::vector<std::string>& arguments, const CtlContext& context, const CtlProcess& process)
{
    const PortLibTable& library = *PortLibrary();
    const CtlDriver driver{library.benchCrystalPpm != nullptr, library.benchPowerCycle != nullptr};
    const CtlParse parse =
        parseCtlArguments(arguments, context.program, driver, manualCommand(process.programDirectory, "qx580ctl"));
    int status = parse.status;
    if (parse.options)
        status = runCommand(*parse.options, process, context);
    else
        (status == 0 ? static_cast<std::ostream&>(context.out) : context.err) << parse.text;
    if (status == 0 && !context.out.flush()) {
        context.err << context.program << ": cannot write standard output: " << std::strerror(context.out.error())
                    << "\n";
        status = 1;
    }
    return status;
}
