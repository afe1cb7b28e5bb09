// CtlOptions: the command line through CLI11, one table row per command, each option checked by a validator.
#include "cli/CtlOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>

#include "Version.h"
#include "cli/DurationText.h"
#include "serve/ListenAddress.h"
#include "port/SimBenchLib.h"
#include "settings/IntegerText.h"

namespace {

// The options that a command takes, as bits.
enum Takes : unsigned { Port = 1, Address = 2, Crystal = 4, Timing = 8, Image = 16, Listen = 32 };

// One row of the command table; `takes` is a mask of `Takes` bits naming the options the command
// gets, and a row with `needsPowerCycle` is registered only when the driver library can
// power-cycle the bench.
struct CommandEntry {
    const char* name;
    CtlCommand command;
    const char* summary;
    // After the program's name.
    const char* example;
    unsigned takes;
    bool needsPowerCycle = false;
};

// Commands are registered in this order. `plot` takes none of Port, Address or Crystal, so any of
// those given before `plot` is refused as not taken; `power-cycle` takes Crystal alone.
const CommandEntry Commands[] = {
    {"read", CtlCommand::Read, "one reading: the UTC time, the count and the module's seconds",
     "read --port LPT2 --address 4", Port | Address | Crystal},
    {"start", CtlCommand::Start, "start the module's count", "start --address 132", Port | Address | Crystal},
    {"stop", CtlCommand::Stop, "stop the module's count; it holds its value", "stop --address 132",
     Port | Address | Crystal},
    {"reset", CtlCommand::Reset, "set the module's count to 0", "reset --address 132", Port | Address | Crystal},
    {"find", CtlCommand::Find,
     "search the bus, stopping and resetting every module on it; prints each base address that answers",
     "find --port LPT2", Port | Crystal},
    {"watch", CtlCommand::Watch, "a reading every --interval into a record, and the module clock's rate in ppm",
     "watch --interval 10ms --duration 1h30m --report 1min --csv run.csv", Port | Address | Crystal | Timing},
    {"doctor", CtlCommand::Doctor,
     "check the setup step by step, from the kernel's drivers to a module that counts; sends no command",
     "doctor --port LPT2 --address 4", Port | Address | Crystal},
    {"serve", CtlCommand::Serve,
     "the module as a SCPI instrument on a TCP socket, one message a line, until Ctrl+C; anyone who reaches the "
     "socket can Start, Stop and Reset the module",
     "serve --listen 127.0.0.1:5025", Port | Address | Crystal | Listen},
    {"plot", CtlCommand::Plot, "draw a record's offset against PC time into a PNG or SVG image",
     "plot run.csv drift.png --size 1200x700", Image},
    {"power-cycle", CtlCommand::PowerCycle, "power the simulated bench off and on: every module counts from 0",
     "power-cycle --sim-ppm 50", Crystal, true},
};

// A validator that turns the option's text into the canonical text of its value, or names what is wrong.
CLI::Validator canonical(std::function<std::string(std::string&)> check)
{
    // CLI11 calls `check` with the option's text. An empty return accepts it, and any other return
    // is the error message. Used through `transform`, whatever the function writes back into
    // `text` is what CLI11 then converts into the bound field. The empty description gives the
    // validator no text of its own in the help.
    return CLI::Validator(std::move(check), "");
}

// The address box's integer text, in the range it accepts.
CLI::Validator addressText()
{
    // The text is rewritten to plain decimal. Whatever form `parseIntegerText` accepted, CLI11
    // then converts ordinary digits into the int field. Anything outside 0 to 255 is refused here,
    // so the later narrowing to `std::uint8_t` keeps the value.
    return canonical([](std::string& text) {
        const auto value = parseIntegerText(text);
        if (!value || *value < 0 || *value > 255)
            return "not a module address 0-255: " + text;
        text = std::to_string(*value);
        return std::string();
    });
}

CLI::Validator ppmText()
{
    return canonical([](std::string& text) {
        double ppm = 0;
        const char* begin = text.data() + (!text.empty() && text[0] == '+'); // from_chars takes a "-" only
        const auto [end, error] = std::from_chars(begin, text.data() + text.size(), ppm);
        // The end must reach the end of the text, so trailing junk fails. A lone "+" leaves an
        // empty range, which `from_chars` refuses. The negated range test also refuses a NaN,
        // because every comparison with NaN is false.
        if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
            !(ppm >= -SimBenchMaxPpm && ppm <= SimBenchMaxPpm))
            return "not a rate error of -10000 to 10000 ppm: " + text;
        // The canonical text drops the leading '+', so "+50" is stored as "50" and "-12.5" stays
        // as it is.
        text = std::string(begin, end);
        return std::string();
    });
}

CLI::Validator timeText(std::chrono::milliseconds minimum, std::chrono::milliseconds maximum,
                            const std::string& maximumReason)
{
    // The limits are captured by value because the lambda outlives this call. `maximumReason` is
    // often a temporary made from a literal.
    return canonical([=](std::string& text) {
        const auto duration = parseDurationText(text);
        if (!duration)
            return "not a time such as 100ms, 90s, 10min, 1h30m or 2d: " + text;
        if (*duration < minimum)
            return "at least " + durationText(minimum) + ", not " + text;
        if (*duration > maximum)
            return "at most " + durationText(maximum) + " (" + maximumReason + "), not " + text;
        // The value is stored as whole milliseconds in the int64 field. For example "1h30m" is
        // first checked against the limits and then becomes "5400000".
        text = std::to_string(duration->count());
        return std::string();
    });
}

CLI::Validator listenText()
{
    return canonical([](std::string& text) {
        // Used with `check`, not `transform`, so `raw.listen` keeps the text exactly as given.
        // Only whether it parses matters here.
        return parseListenAddress(text) ? "" : "not ADDRESS:PORT, such as 127.0.0.1:5025 or [::1]:5025: " + text;
    });
}

CLI::Validator imageText()
{
    return canonical([](std::string& text) {
        // The suffix test is case-sensitive, so "drift.PNG" is refused.
        return text.ends_with(".png") || text.ends_with(".svg") ? "" : "not a .png or .svg file: " + text;
    });
}

// An empty name would leave the record unwritten without a word.
CLI::Validator recordText()
{
    return canonical([](std::string& text) {
        return text.empty() ? std::string("a file's name, or - for standard output, not an empty text") : "";
    });
}

CLI::Validator sizeText()
{
    return canonical([](std::string& text) {
        // The text is split at its first 'x', and the text itself is left unchanged. `optionsOf`
        // parses `raw.size` again and dereferences the results unchecked, which holds only because
        // this validator refused everything else. For example "1200x700" passes with width 1200
        // and height 700.
        const auto x = text.find('x');
        const auto width = x == std::string::npos ? std::nullopt : parseIntegerText(text.substr(0, x));
        const auto height = x == std::string::npos ? std::nullopt : parseIntegerText(text.substr(x + 1));
        if (!width || !height || *width < 100 || *height < 100 || *width > 10000 || *height > 10000)
            return "not WIDTHxHEIGHT in pixels, 100 to 10000 each: " + text;
        return std::string();
    });
}

// The options that several commands take, given after the command or before it.
struct SharedOptions {
    // A pointer stays null when the option was not added, either because `takes` lacks it or
    // because the driver has no crystal; `given` counts null as not given.
    CLI::Option *port = nullptr, *address = nullptr, *ppm = nullptr;
};

// There are two of these: one bound to the options before the command, and `RawOptions::shared`
// for the options after it. Keeping them apart is what lets the command's own value win.
struct SharedValues {
    std::string port;
    int address = 0;
    double ppm = 0;
};

// The options as CLI11 fills them; the validators have made each text canonical first.
struct RawOptions {
    SharedValues shared;
    std::string csv, size;
    std::int64_t intervalMs = 100, durationMs = 0, reportMs = 0;
    std::int64_t idleMs = std::chrono::milliseconds(DefaultIdle).count();
    std::string listen = DefaultListen;
    bool keepGoing = false, force = false, append = false, residuals = false;
    std::string plotInput, plotOutput;
};

// Only `duration` and `report` are kept as options. Their absence means something (no end, no
// report), whereas the other fields fall back to plain defaults.
struct CommandOptions {
    const CommandEntry* entry;
    CLI::App* app;
    SharedOptions shared;
    CLI::Option *duration = nullptr, *report = nullptr;
};

// Those of `takes` among the shared options, on `app`: a command, or the program itself for all of them.
void addShared(CLI::App& app, unsigned takes, CtlDriver driver, SharedValues& values, SharedOptions& added)
{
    // As a transform, `IsMember` with `ignore_case` writes back the listed spelling, so "lpt2" is
    // stored as "LPT2".
    if (takes & Port)
        added.port = app.add_option("-p,--port", values.port,
                                    "the printer port, in any case (default: from qx580.ini, else LPT1)")
                         ->transform(CLI::IsMember({"LPT1", "LPT2"}, CLI::ignore_case))
                         ->option_text("LPT1|LPT2");
    if (takes & Address)
        added.address = app.add_option("-a,--address", values.address,
                                       "the module's base address 0-255: 0x84, 132, or '$84' in quotes, since the "
                                       "shell takes $8 for its own (default: from qx580.ini, else 132)")
                            ->transform(addressText())
                            ->type_name("N");
    // `--sim-ppm` exists only where the driver library has a crystal to set. The help's wording
    // mentions power-cycling only when the library offers it.
    if ((takes & Crystal) && driver.crystal)
        added.ppm = app.add_option("--sim-ppm", values.ppm,
                                   std::string("the simulated crystal's rate error, for a bench that this program ") +
                                       (driver.powerCycle ? "makes or power-cycles" : "makes") +
                                       " (default: QX580_SIM_PPM, else 0)")
                        ->transform(ppmText())
                        ->type_name("PPM");
}

CommandOptions addCommand(CLI::App& app, const CommandEntry& entry, const std::string& program, CtlDriver driver,
                          RawOptions& raw, const std::string& manual)
{
    // The entry pointer ties the parsed subcommand back to its table row. `shared`, `duration` and
    // `report` start null and are filled in below.
    CommandOptions added{&entry, app.add_subcommand(entry.name, entry.summary), {}};
    CLI::App& command = *added.app;
    command.footer(std::string("Example: ") + program + " " + entry.example + "\nThe whole manual: " + manual);
    // The command's shared options bind into `raw.shared`, never into the values before the
    // command, so where an option was written decides which slot holds it.
    addShared(command, entry.takes, driver, raw.shared, added.shared);
    if (entry.takes & Timing) {
        command.add_option("-i,--interval", raw.intervalMs, "the time between readings (default 100ms)")
            ->transform(timeText(MinimumInterval, MaximumInterval, "half the count's wrap period"))
            ->type_name("TIME");
        added.duration = command.add_option("-d,--duration", raw.durationMs, "how long to watch (default: until Ctrl+C)")
                             ->transform(timeText(std::chrono::milliseconds(1), MaximumDuration, "ten years"))
                             ->type_name("TIME");
        added.report = command.add_option("--report", raw.reportMs, "print the rate every TIME while watching")
                           ->transform(timeText(std::chrono::milliseconds(1), MaximumDuration, "ten years"))
                           ->type_name("TIME");
        CLI::Option* csv =
            command.add_option("-o,--csv", raw.csv, "write the record as CSV to FILE, or to standard output with -")
                ->check(recordText())
                ->type_name("FILE|-");
        // `--force` and `--append` both need `--csv`, and `--append` excludes `--force`. Replacing
        // a file and continuing it cannot both be asked for.
        CLI::Option* force =
            command.add_flag("--force", raw.force, "replace a FILE that holds something, once a module answers")
                ->needs(csv);
        command.add_flag("--append", raw.append, "continue the record in FILE")->needs(csv)->excludes(force);
        command.add_flag("--keep-going", raw.keepGoing, "go on when no module answers");
    }
    if (entry.takes & Listen) {
        command
            .add_option("--listen", raw.listen,
                        std::string("where to listen (default ") + DefaultListen +
                            ", loopback alone; 0.0.0.0:5025 opens it to every network of this PC)")
            ->check(listenText())
            ->type_name("ADDRESS:PORT");
        // `--idle` must be at least one second. It is given in whole milliseconds like the watch
        // times.
        command
            .add_option("--idle", raw.idleMs,
                        "close a client that sends and takes nothing for TIME (default " + durationText(DefaultIdle) + ")")
            ->transform(timeText(std::chrono::seconds(1), MaximumDuration, "ten years"))
            ->type_name("TIME");
    }
    if (entry.takes & Image) {
        // LOG and OUT are positionals taken in the order they are added here. Both are required,
        // so a missing one is a usage error with status 2.
        command.add_option("LOG", raw.plotInput, "a record that watch --csv wrote")->required()->option_text("(required)");
        command.add_option("OUT", raw.plotOutput, "the image: a .png or .svg file")
            ->required()
            ->check(imageText())
            ->option_text("(required)");
        command.add_option("--size", raw.size, "the image's size in pixels (default 1000x600)")
            ->check(sizeText())
            ->type_name("WIDTHxHEIGHT");
        command.add_flag("--residuals", raw.residuals,
                         "draw the offset minus the fit, which shows how the module's crystal wanders");
    }
    return added;
}

// True only for an option that was added and that CLI11 reports as given on this command line.
bool given(const CLI::Option* option) { return option && *option; }

// The command's own value where it was given after the command, else the one given before it.
template <class T>
std::optional<T> sharedValue(const CLI::Option* own, const CLI::Option* before, const T& ownValue, const T& beforeValue)
{
    // For example, "--port LPT1 read --port LPT2" gives LPT2. An option given in neither place
    // stays empty, and the settings file decides.
    if (given(own))
        return ownValue;
    if (given(before))
        return beforeValue;
    return std::nullopt;
}

// A shared option given before a command that does not take it, by name; empty for none.
std::string notTaken(const SharedOptions& before, const SharedOptions& command)
{
    // The pairs are checked in the order port, address, ppm, and the first option given before a
    // command that did not add it is returned. A driver without a crystal leaves both ppm pointers
    // null, so that pair never matches.
    for (const auto& [option, taken] : {std::pair{before.port, command.port}, {before.address, command.address},
                                        {before.ppm, command.ppm}})
        if (given(option) && !taken)
            return option->get_name();
    return "";
}

// Duration and report are set only when given; an empty duration means watching until Ctrl+C.
// Every other field is copied whether given or not, so it carries the default from `RawOptions`.
CtlOptions optionsOf(const CommandOptions& command, const RawOptions& raw, const SharedOptions& before,
                     const SharedValues& beforeValues)
{
    CtlOptions options;
    options.command = command.entry->command;
    const SharedOptions& own = command.shared;
    options.port = sharedValue(own.port, before.port, raw.shared.port, beforeValues.port);
    if (const auto address = sharedValue(own.address, before.address, raw.shared.address, beforeValues.address))
        options.address = static_cast<std::uint8_t>(*address);
    options.simPpm = sharedValue(own.ppm, before.ppm, raw.shared.ppm, beforeValues.ppm);
    options.interval = std::chrono::milliseconds(raw.intervalMs);
    if (given(command.duration))
        options.duration = std::chrono::milliseconds(raw.durationMs);
    if (given(command.report))
        options.report = std::chrono::milliseconds(raw.reportMs);
    options.csvPath = raw.csv;
    options.keepGoing = raw.keepGoing;
    options.csvForce = raw.force;
    options.csvAppend = raw.append;
    options.listen = raw.listen;
    options.idle = std::chrono::milliseconds(raw.idleMs);
    options.plotInput = raw.plotInput;
    options.plotOutput = raw.plotOutput;
    options.plotResiduals = raw.residuals;
    // Without `--size` the text is empty, `find` gives npos, and the defaults of `CtlOptions`
    // (1000x600) remain.
    if (const auto x = raw.size.find('x'); x != std::string::npos) {
        options.plotWidth = *parseIntegerText(raw.size.substr(0, x));
        options.plotHeight = *parseIntegerText(raw.size.substr(x + 1));
    }
    return options;
}

// Only the registered commands are named here, so `power-cycle` is missing on a driver that cannot
// power-cycle. These names are the topics that `help` accepts.
std::vector<std::string> commandNames(const std::vector<CommandOptions>& commands)
{
    std::vector<std::string> names;
    for (const CommandOptions& command : commands)
        names.push_back(command.entry->name);
    return names;
}

// The footer has two lines on a real port. On the simulated bench the bench paragraph is added,
// and when the driver can power-cycle, the power-cycle sentence ends that paragraph. `powerCycle`
// implies `simulated()`, so that sentence never stands alone.
std::string topHelpFooter(const std::string& program, CtlDriver driver, const std::string& manual)
{
    std::string footer = "Each command has its own --help, with an example: " + program + " watch --help\n";
    if (driver.simulated())
        footer += "The simulated bench outlives this program, as hardware does: a module keeps its count and its\n"
                  "Start or Stop when a program ends, and every simulated program of this user (qx580-sim,\n"
                  "qx580ctl-sim) shares the one bench.";
    if (driver.powerCycle)
        footer += " power-cycle puts every module back at 0.";
    if (driver.simulated())
        footer += "\n";
    return footer + "The whole manual: " + manual;
}

// One line for a wrong command line, pointing at the help of the command it was for; a wrong help command is
// pointed at the program's help, which lists the commands.
std::string usageError(const CLI::App& app, const std::string& program, std::string message)
{
    // When a command other than `help` was parsed, the line points at that command's help, for
    // example "qx580ctl watch --help"; otherwise it points at the program's help.
    const auto parsed = app.get_subcommands();
    const bool own = !parsed.empty() && parsed.front()->get_name() != "help";
    const std::string help = program + (own ? " " + parsed.front()->get_name() : "") + " --help";
    for (char& c : message)
        if (c == '\n')
            c = ' ';
    // CLI11's sentences, inside a line of ours; names such as OUT stay as they are
    if (message.size() > 1 && message[0] >= 'A' && message[0] <= 'Z' && !(message[1] >= 'A' && message[1] <= 'Z'))
        message[0] = static_cast<char>(message[0] - 'A' + 'a');
    return program + ": " + message + "; see " + help + "\n";
}

std::string unexpected(const std::vector<std::string>& words)
{
    // The wording is singular for one word and plural for more, and each word follows after a
    // space.
    std::string text = words.size() == 1 ? "not a command or option here:" : "not commands or options here:";
    for (const std::string& word : words)
        text += " " + word;
    return text;
}

} // namespace

std::string versionText(bool simulated)
{
    return std::string(Version) + (simulated ? " (simulated printer ports)" : "");
}

CtlParse parseCtlArguments(const std::vector<std::string>& arguments, const std::string& program, CtlDriver driver,
                           const std::string& manual)
{
    const std::string bench = driver.simulated() ? " on the simulated bench" : " on a PC printer port";
    // CLI11 shows the program's name in the usage line, and the description names which driver
    // library is linked.
    CLI::App app{program + ": the QX-580 counter/timer module" + bench + ", from a shell", program};
    app.set_version_flag("-V,--version", program + " " + versionText(driver.simulated()));
    // Exactly one command, neither none nor two; a missing one surfaces below as a `RequiredError`
    // with no subcommand parsed.
    app.require_subcommand(1, 1);
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.footer(topHelpFooter(program, driver, manual));
    SharedValues beforeValues;
    SharedOptions before;
    // Every shared option the driver supports is accepted before the command. Whether the command
    // takes it is checked only after parsing, through `notTaken`.
    addShared(app, Port | Address | Crystal, driver, beforeValues, before);
    RawOptions raw;
    std::vector<CommandOptions> commands;
    for (const CommandEntry& entry : Commands)
        if (!entry.needsPowerCycle || driver.powerCycle)
            commands.push_back(addCommand(app, entry, program, driver, raw, manual));
    std::string helpTopic;
    // `help` is added after the command table, so it is not in `commands`. The search for the
    // parsed command below never meets it, because `help` is handled first.
    CLI::App* help = app.add_subcommand("help", "the help of the program, or of one COMMAND");
    // The empty filter returns every subcommand, `help` included, so all of them are listed under
    // one heading.
    for (CLI::App* command : app.get_subcommands({}))
        command->group("Commands");
    std::vector<std::string> topics = commandNames(commands);
    topics.push_back("help");
    // The check only refuses, and never rewrites: a topic must be a registered command or "help",
    // so `get_subcommand(helpTopic)` below always finds one.
    help->add_option("COMMAND", helpTopic, "a command")
        ->check(canonical([topics](const std::string& text) {
            return std::find(topics.begin(), topics.end(), text) == topics.end() ? text + " is not a command" : "";
        }))
        ->option_text("(optional)");

    // CLI11 wants the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // When a command was selected before --help, CLI11's `help()` gives that command's help
        // rather than the program's.
        return {std::nullopt, 0, app.help()};
    } catch (const CLI::CallForVersion& version) {
        // `what()` holds the text given to `set_version_flag`: the program's name and
        // `versionText`.
        return {std::nullopt, 0, std::string(version.what()) + "\n"};
    } catch (const CLI::ParseError& error) {
        // CLI11 looks for the command before it looks at what it did not take, where an unknown word says
        // more; and it names the words it did not take last first
        if (const auto unknown = app.remaining(true); !unknown.empty())
            return {std::nullopt, 2, usageError(app, program, unexpected(unknown))};
        // the one thing required before a command is the command itself
        const bool noCommand = app.get_subcommands().empty() && dynamic_cast<const CLI::RequiredError*>(&error);
        return {std::nullopt, 2, usageError(app, program, noCommand ? "a command is required" : error.what())};
    }
    const CLI::App* parsed = app.get_subcommands().front(); // exactly one, as required
    // An empty topic gives the program's full help through its formatter; a topic gives that
    // command's help, so "help help" describes the help command itself.
    if (parsed == help) // the program's own help, not that of the help command that CLI11 would give
        return {std::nullopt, 0,
                helpTopic.empty() ? app.get_formatter()->make_help(&app, program, CLI::AppFormatMode::Normal)
                                  : app.get_subcommand(helpTopic)->help(program)};
    // The parsed command is always among `commands` here, since `help` returned above, so the
    // iterator is dereferenced without a check.
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [parsed](const CommandOptions& entry) { return entry.app == parsed; });
    // For example, "--port LPT2 plot run.csv drift.png" is refused with status 2, since `plot`
    // adds no port option.
    if (const std::string option = notTaken(before, command->shared); !option.empty())
        return {std::nullopt, 2, usageError(app, program, parsed->get_name() + " takes no " + option)};
    // Success carries the options, status 0 and an empty text.
    return {optionsOf(*command, raw, before, beforeValues), 0, {}};
}
