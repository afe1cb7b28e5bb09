// CtlOptions: the command line through CLI11, whose subcommands and help suit a tool of several commands.
#include "cli/CtlOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>

#include "Version.h"
#include "settings/IntegerText.h"
#include "cli/DurationText.h"

namespace {

// Thrown from the checks below, so that every wrong argument ends in the same one line.
struct BadArgument {
    std::string line;
};

std::chrono::milliseconds durationOf(const std::string& option, const std::string& text)
{
    const auto duration = parseDurationText(text);
    if (!duration || duration->count() == 0)
        throw BadArgument{option + ": not a time such as 100ms, 60s, 10m or 1h: " + text};
    return *duration;
}

// The address box's integer text, in the range it accepts.
std::uint8_t addressOf(const std::string& text)
{
    const auto value = parseIntegerText(text);
    if (!value || *value < 0 || *value > 255)
        throw BadArgument{"--address: not a module address 0-255: " + text};
    return static_cast<std::uint8_t>(*value);
}

double ppmOf(const std::string& text)
{
    double ppm = 0;
    const char* begin = text.data();
    if (!text.empty() && text[0] == '+')
        ++begin; // from_chars takes a "-" only
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), ppm);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(ppm > -1e6 && ppm < 1e6))
        throw BadArgument{"--sim-ppm: not a rate error in ppm: " + text};
    return ppm;
}

void sizeOf(const std::string& text, CtlOptions& options)
{
    const auto x = text.find('x');
    const auto width = x == std::string::npos ? std::nullopt : parseIntegerText(text.substr(0, x));
    const auto height = x == std::string::npos ? std::nullopt : parseIntegerText(text.substr(x + 1));
    if (!width || !height || *width < 100 || *height < 100 || *width > 10000 || *height > 10000)
        throw BadArgument{"--size: not WIDTHxHEIGHT in pixels, 100 to 10000 each: " + text};
    options.plotWidth = *width;
    options.plotHeight = *height;
}

struct RawArguments {
    // given, even as an empty text, when set
    std::optional<std::string> address, simPpm;
    std::string port, interval = "100ms", duration, report, csv, size;
    bool keepGoing = false;
};

// An option whose text is kept as given, so that an empty one is told from an absent one.
void addTextOption(CLI::App& command, const char* name, std::optional<std::string>& text, const char* help)
{
    command.add_option_function<std::string>(name, [&text](const std::string& value) { text = value; }, help);
}

void addDeviceOptions(CLI::App& command, RawArguments& raw)
{
    command.add_option("--port", raw.port, "LPT1 or LPT2 (default: from qx580.ini, else LPT1)")
        ->check(CLI::IsMember({"LPT1", "LPT2"}));
    addTextOption(command, "--address", raw.address,
                  "module base address 0-255, decimal or $/0x hex (default: from qx580.ini, else 132)");
    addTextOption(command, "--sim-ppm", raw.simPpm,
                  "simulated ports only: the simulated crystal's rate error in ppm (default 0)");
}

} // namespace

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

CtlParse parseCtlArguments(const std::vector<std::string>& arguments)
{
    CLI::App app{"qx580ctl: the QX-580 counter/timer module from the command line", "qx580ctl"};
    app.set_version_flag("--version", std::string("qx580ctl ") + Version);
    app.require_subcommand(1, 1);
    RawArguments raw;
    CtlOptions options;

    struct Entry {
        const char* name;
        CtlCommand command;
        const char* help;
    };
    const Entry entries[] = {
        {"read", CtlCommand::Read, "one reading: UTC time, count and module seconds"},
        {"start", CtlCommand::Start, "start the module's count"},
        {"stop", CtlCommand::Stop, "stop the module's count"},
        {"reset", CtlCommand::Reset, "clear the module's count"},
        {"find", CtlCommand::Find, "search the bus; prints each base address found, exit status 1 when none"},
        {"watch", CtlCommand::Watch, "a reading every --interval, with the module clock's rate in ppm at the end"},
        {"plot", CtlCommand::Plot, "draw a watch record's offset against PC time into a PNG or SVG image"},
    };
    std::vector<std::pair<CLI::App*, CtlCommand>> commands;
    for (const Entry& entry : entries) {
        CLI::App* command = app.add_subcommand(entry.name, entry.help);
        commands.emplace_back(command, entry.command);
        if (entry.command != CtlCommand::Plot)
            addDeviceOptions(*command, raw);
        if (entry.command == CtlCommand::Watch) {
            command->add_option("--interval", raw.interval, "time between readings, at least 10ms (default 100ms)");
            command->add_option("--duration", raw.duration, "how long to watch (default: until Ctrl+C)");
            command->add_option("--csv", raw.csv, "write the record as CSV to FILE, or - for standard output");
            command->add_option("--report", raw.report, "print the rate every so many seconds while watching");
            command->add_flag("--keep-going", raw.keepGoing, "go on when no module answers");
        }
        if (entry.command == CtlCommand::Plot) {
            command->add_option("LOG", options.plotInput, "a record written by watch --csv")->required();
            command->add_option("OUT", options.plotOutput, "the image: a .png or .svg file")->required();
            command->add_option("--size", raw.size, "image size in pixels (default 1000x600)");
        }
    }

    // CLI11 wants the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        if (!arguments.empty() && arguments[0].rfind('-', 0) != 0 &&
            std::none_of(std::begin(entries), std::end(entries),
                         [&arguments](const Entry& entry) { return arguments[0] == entry.name; }))
            throw BadArgument{"unknown command: " + arguments[0] + " (qx580ctl --help lists the commands)"};
        app.parse(reversed);
        for (const auto& [command, kind] : commands)
            if (command->parsed())
                options.command = kind;
        if (!raw.port.empty())
            options.port = raw.port;
        if (raw.address)
            options.address = addressOf(*raw.address);
        if (raw.simPpm)
            options.simPpm = ppmOf(*raw.simPpm);
        options.interval = durationOf("--interval", raw.interval);
        if (options.interval < MinimumInterval)
            throw BadArgument{"--interval: at least 10ms: " + raw.interval};
        if (!raw.duration.empty())
            options.duration = durationOf("--duration", raw.duration);
        if (!raw.report.empty())
            options.report = durationOf("--report", raw.report);
        if (!raw.size.empty())
            sizeOf(raw.size, options);
        if (options.command == CtlCommand::Plot && !endsWith(options.plotOutput, ".png") &&
            !endsWith(options.plotOutput, ".svg"))
            throw BadArgument{"plot: the image must be a .png or .svg file: " + options.plotOutput};
        options.csvPath = raw.csv;
        options.keepGoing = raw.keepGoing;
    } catch (const CLI::CallForHelp&) {
        for (const auto& [command, kind] : commands)
            if (command->parsed())
                return {std::nullopt, 0, command->help()};
        return {std::nullopt, 0, app.help()};
    } catch (const CLI::CallForVersion& version) {
        return {std::nullopt, 0, std::string(version.what()) + "\n"};
    } catch (const CLI::ParseError& error) {
        std::string line = error.what();
        std::replace(line.begin(), line.end(), '\n', ' ');
        return {std::nullopt, 2, "qx580ctl: " + line + " (qx580ctl --help lists the commands)\n"};
    } catch (const BadArgument& bad) {
        return {std::nullopt, 2, "qx580ctl: " + bad.line + "\n"};
    }
    return {options, 0, {}};
}
