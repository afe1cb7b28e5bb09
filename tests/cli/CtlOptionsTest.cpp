// CtlOptions: every option's rule and every wrong argument in one table, through the whole program; the
// help texts; and the options that only the simulated driver library's bench offers.
#include <gtest/gtest.h>

#include "CtlFixture.h"
#include "cli/CtlOptions.h"

namespace {

struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    // Text that standard output (status 0) or standard error (otherwise) must hold.
    std::string says;
};

// gtest names a failed row by this, not by its bytes.
void PrintTo(const ArgumentCase& row, std::ostream* out) { *out << row.name; }


class CtlArguments : public CtlFixture, public ::testing::WithParamInterface<ArgumentCase> {};

// Each row runs the whole program in-process on a bench with two answering modules, so that a
// valid read reaches a module and a wrong argument could be caught touching a port.
TEST_P(CtlArguments, ExitStatusAndOneLine)
{
    // Module 132 sits on LPT1 and 0x20, which is 32, on LPT2: the rows "$20" with LPT2, "  0x84"
    // and "+132" all name an address where a module answers.
    bench().addModule(lpt1(), 132);
    bench().addModule(lpt2(), 0x20);
    const ArgumentCase& c = GetParam();
    EXPECT_EQ(run(c.arguments), c.status);
    // A status of 0 puts the expected text on standard output and any other status on standard
    // error, matching how the program reports.
    const std::string text = c.status == 0 ? out.str() : err.str();
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    // A usage error, status 2, must be a single newline-terminated line on standard error, print
    // nothing on standard output and leave both modules' records of port access empty.
    if (c.status == 2) {
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one line: " << text;
        EXPECT_TRUE(out.str().empty());
        EXPECT_TRUE(lpt1().record().empty() && lpt2().record().empty()) << "no port access after a wrong argument";
    }
}

// The watch rows count a reading at the start plus one per interval that fits: 1s at 10ms gives 1
// + 100 = 101, 0.5 s at 250ms gives readings at 0, 250 and 500 ms, so 3, and 1h30m at 1h gives
// readings at 0 and 1h, so 2.
INSTANTIATE_TEST_SUITE_P(Table, CtlArguments, ::testing::Values(
    ArgumentCase{"help", {"--help"}, 0, "watch"},
    ArgumentCase{"watch_help", {"watch", "--help"}, 0, "--keep-going"},
    ArgumentCase{"version", {"--version"}, 0, "qx580ctl 1.0.0 (simulated printer ports)\n"},
    ArgumentCase{"hex_address", {"read", "--address", "$20", "--port", "LPT2"}, 0, "count 0"},
    ArgumentCase{"blanks_before_the_address", {"read", "--address", "  0x84"}, 0, "count 0"},
    ArgumentCase{"signed_address", {"read", "--address", "+132"}, 0, "module 0.00000 s"},
    ArgumentCase{"a_second_at_10ms", {"watch", "--duration", "1s", "--interval", "10ms"}, 0, "101 readings"},
    ArgumentCase{"seconds_without_a_unit", {"watch", "--duration", "0.5", "--interval", "250ms"}, 0, "3 readings"},
    ArgumentCase{"hours_and_minutes", {"watch", "--duration", "1h30m", "--interval", "1h"}, 0, "2 readings"},
    ArgumentCase{"no_command", {}, 2, "qx580ctl: a command is required; see qx580ctl --help"},
    ArgumentCase{"unknown_command", {"bogus"}, 2, "qx580ctl: not a command or option here: bogus; see qx580ctl --help"},
    ArgumentCase{"unknown_option", {"--bogus"}, 2, "qx580ctl: not a command or option here: --bogus; see qx580ctl --help"},
    ArgumentCase{"unknown_option_of_a_command", {"read", "--bogus"}, 2, "--bogus; see qx580ctl read --help"},
    ArgumentCase{"an_option_of_another_command", {"find", "--address", "4"}, 2,
                 "not commands or options here: --address 4; see qx580ctl find --help"},
    ArgumentCase{"port_three", {"read", "--port", "LPT3"}, 2, "--port: LPT3 not in {LPT1,LPT2}"},
    ArgumentCase{"address_256", {"read", "--address", "256"}, 2, "--address: not a module address 0-255: 256"},
    ArgumentCase{"address_minus_one", {"read", "--address", "-1"}, 2, "not a module address 0-255: -1"},
    ArgumentCase{"address_with_letters", {"read", "--address", "12a"}, 2, "not a module address 0-255: 12a"},
    ArgumentCase{"empty_address", {"read", "--address", ""}, 2, "not a module address"},
    ArgumentCase{"address_without_a_value", {"read", "--address"}, 2, "--address: 1 required N missing"},
    ArgumentCase{"ppm_not_a_number", {"read", "--sim-ppm", "fast"}, 2, "not a rate error of -10000 to 10000 ppm: fast"},
    ArgumentCase{"ppm_beyond_a_crystal", {"read", "--sim-ppm", "500000"}, 2, "not a rate error"},
    ArgumentCase{"interval_9ms", {"watch", "--interval", "9ms"}, 2, "--interval: at least 10ms, not 9ms"},
    ArgumentCase{"interval_0", {"watch", "--interval", "0"}, 2, "--interval: at least 10ms, not 0"},
    ArgumentCase{"interval_over_half_the_wrap", {"watch", "--interval", "13h"}, 2,
                 "--interval: at most 5h57m54s (half the count's wrap period), not 13h"},
    ArgumentCase{"duration_beyond_ten_years", {"watch", "--duration", "2600000h"}, 2,
                 "--duration: at most 3653d (ten years), not 2600000h"},
    ArgumentCase{"report_beyond_ten_years", {"watch", "--report", "2600000h"}, 2, "--report: at most 3653d"},
    ArgumentCase{"duration_0", {"watch", "--duration", "0"}, 2, "--duration: at least 1ms, not 0"},
    ArgumentCase{"duration_with_a_blank", {"watch", "--duration", "1 s"}, 2, "--duration: not a time such as"},
    ArgumentCase{"negative_duration", {"watch", "--duration", "-5s"}, 2, "--duration: not a time"},
    ArgumentCase{"unknown_unit", {"watch", "--report", "1y"}, 2, "--report: not a time"},
    ArgumentCase{"empty_record_name", {"watch", "--duration", "1s", "--csv", ""}, 2,
                 "qx580ctl: --csv: a file's name, or - for standard output, not an empty text; see qx580ctl watch --help"},
    ArgumentCase{"watch_option_for_read", {"read", "--duration", "1s"}, 2, "--duration"},
    ArgumentCase{"plot_without_an_image", {"plot", "only-one.csv"}, 2, "OUT is required; see qx580ctl plot --help"},
    ArgumentCase{"plot_jpeg", {"plot", "a.csv", "b.jpg"}, 2, "OUT: not a .png or .svg file: b.jpg"},
    ArgumentCase{"size_without_height", {"plot", "a.csv", "b.png", "--size", "640"}, 2, "--size: not WIDTHxHEIGHT"},
    ArgumentCase{"size_too_small", {"plot", "a.csv", "b.png", "--size", "50x50"}, 2, "--size: not WIDTHxHEIGHT"}),
    [](const auto& info) { return std::string(info.param.name); });

// The habits that users bring from other command-line tools: each command line with its exit status and
// the first line it prints, on standard output for status 0, else on standard error.
struct HabitCase {
    // The same shape as ArgumentCase, but the whole first line of output is compared, not a
    // substring.
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string firstLine;
};

// A failed row is printed by its name, as for ArgumentCase.
void PrintTo(const HabitCase& row, std::ostream* out) { *out << row.name; }

class CtlHabits : public CtlFixture, public ::testing::WithParamInterface<HabitCase> {};

// Any usage error in these rows must still reach standard error, which is printed when the status
// is wrong.
TEST_P(CtlHabits, StatusAndFirstLine)
{
    bench().addModule(lpt1(), 132);
    bench().addModule(lpt2(), 0x20);
    const HabitCase& c = GetParam();
    EXPECT_EQ(run(c.arguments), c.status) << err.str();
    const std::string text = c.status == 0 ? out.str() : err.str();
    // When the text has no newline, find returns npos and substr keeps the whole text, so an
    // output of one unterminated line is compared as it stands.
    EXPECT_EQ(text.substr(0, text.find('\n')), c.firstLine) << text;
}

// The one reading at the stepped clock's start: a status of 0 with it means that a module answered.
const std::string Reading = "2026-12-16T00:00:00.000Z  count 0  module 0.00000 s";

// The rows accept a lower- or mixed-case port, short options and options placed before the
// command. With -a given twice, as in "-a 7 read -a 0x84", the value after the command wins: 0x84
// is 132, where a module answers, so Reading appears.
INSTANTIATE_TEST_SUITE_P(Table, CtlHabits, ::testing::Values(
    HabitCase{"port_in_lower_case", {"read", "--port", "lpt2", "--address", "32"}, 0, Reading},
    HabitCase{"port_in_mixed_case_before_the_command", {"--port", "Lpt2", "read", "-a", "0x20"}, 0, Reading},
    HabitCase{"no_such_port_in_any_case", {"read", "-p", "lpt3"}, 2,
              "qx580ctl: --port: lpt3 not in {LPT1,LPT2}; see qx580ctl read --help"},
    HabitCase{"short_options", {"read", "-p", "LPT2", "-a", "32"}, 0, Reading},
    HabitCase{"shared_options_before_the_command", {"-p", "LPT2", "-a", "32", "--sim-ppm", "5", "read"}, 0, Reading},
    HabitCase{"the_command_s_own_option_wins", {"-a", "7", "read", "-a", "0x84"}, 0, Reading},
    HabitCase{"before_a_command_that_takes_none", {"--address", "4", "find"}, 2,
              "qx580ctl: find takes no --address; see qx580ctl find --help"},
    HabitCase{"dollar_hex_as_quoted", {"read", "-a", "$84"}, 0, Reading},
    HabitCase{"short_watch_options", {"watch", "-d", "200ms", "-i", "100ms", "-o", "-"}, 0,
              "utc,count,ticks,module_s,pc_s,offset_ms,note"},
    HabitCase{"short_version", {"-V"}, 0, "qx580ctl 1.0.0 (simulated printer ports)"},
    HabitCase{"help_command", {"help"}, 0, "qx580ctl: the QX-580 counter/timer module on the simulated bench, from a shell"},
    HabitCase{"help_of_a_command", {"help", "watch"}, 0,
              "a reading every --interval into a record, and the module clock's rate in ppm"},
    HabitCase{"help_of_help", {"help", "help"}, 0, "the help of the program, or of one COMMAND"},
    HabitCase{"help_of_no_such_command", {"help", "bogus"}, 2, "qx580ctl: COMMAND: bogus is not a command; see qx580ctl --help"},
    HabitCase{"help_of_two_commands", {"help", "read", "watch"}, 2,
              "qx580ctl: not a command or option here: watch; see qx580ctl --help"}),
    [](const auto& info) { return std::string(info.param.name); });

// A command's help says the same as `help COMMAND`, and the program's as `help`.
TEST(CtlOptions, HelpCommandGivesTheHelpOfTheOptions)
{
    // Each side is parsed with a default CtlDriver, so the comparison covers only the text that
    // both spellings produce under the same driver flags.
    EXPECT_EQ(parseCtlArguments({"help", "watch"}, "qx580ctl", {}).text, parseCtlArguments({"watch", "--help"}, "qx580ctl", {}).text);
    EXPECT_EQ(parseCtlArguments({"help"}, "qx580ctl", {}).text, parseCtlArguments({"--help"}, "qx580ctl", {}).text);
}

// Parses with both simulated features on by default. A failed parse is recorded as a test failure
// showing the parser's text, and a default CtlOptions is returned so the caller's checks still
// run.
CtlOptions parsed(const std::vector<std::string>& arguments, CtlDriver driver = {true, true})
{
    const CtlParse parse = parseCtlArguments(arguments, "qx580ctl", driver);
    EXPECT_TRUE(parse.options) << parse.text;
    return parse.options.value_or(CtlOptions{});
}

TEST(CtlOptions, ValuesAsTheCommandLineGivesThem)
{
    // Each value takes a different form: a hex address, a compound interval, a day unit and a
    // signed fractional ppm.
    const CtlOptions watch = parsed({"watch", "--port", "LPT2", "--address", "0x10", "--interval", "1min30s",
                                     "--duration", "2d", "--report", "90min", "--csv", "-", "--keep-going",
                                     "--sim-ppm", "+12.5"});
    EXPECT_EQ(watch.command, CtlCommand::Watch);
    EXPECT_EQ(watch.port, "LPT2");
    // 0x10 is 16.
    EXPECT_EQ(watch.address, 16);
    // 1min30s is 60 + 30 = 90 s.
    EXPECT_EQ(watch.interval, std::chrono::seconds(90));
    // 2d is 2 × 24 = 48 h.
    EXPECT_EQ(watch.duration, std::chrono::hours(48));
    EXPECT_EQ(watch.report, std::chrono::minutes(90));
    EXPECT_EQ(watch.csvPath, "-");
    EXPECT_TRUE(watch.keepGoing);
    // The leading + is accepted, and +12.5 yields 12.5.
    EXPECT_EQ(watch.simPpm, 12.5);

    const CtlOptions read = parsed({"read"});
    // Options that can be left out stay unset when not given, while interval has a default of 100
    // ms.
    EXPECT_FALSE(read.port || read.address || read.simPpm || read.duration || read.report);
    EXPECT_EQ(read.interval, std::chrono::milliseconds(100));
    EXPECT_EQ(parsed({"power-cycle"}).command, CtlCommand::PowerCycle);
}

// The real driver library has no crystal and no bench: neither --sim-ppm nor power-cycle is there.
TEST(CtlOptions, SimulatedBenchOptionsOnlyWhereTheLibraryHasThem)
{
    // Judging by the expectations, the first CtlDriver flag gates --sim-ppm and the second gates
    // power-cycle, each on its own: "a crystal only" accepts --sim-ppm but rejects power-cycle.
    const struct {
        const char* name;
        CtlDriver driver;
        bool ppm, powerCycle;
    } cases[] = {
        {"real", {false, false}, false, false},
        {"a crystal only", {true, false}, true, false},
        {"simulated", {true, true}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An option or command that the driver lacks is a usage error, status 2, not a runtime
        // failure.
        EXPECT_EQ(parseCtlArguments({"read", "--sim-ppm", "5"}, "qx580ctl", c.driver).status, c.ppm ? 0 : 2);
        EXPECT_EQ(parseCtlArguments({"power-cycle"}, "qx580ctl", c.driver).status, c.powerCycle ? 0 : 2);
        const std::string help = parseCtlArguments({"watch", "--help"}, "qx580ctl", c.driver).text;
        EXPECT_EQ(help.find("--sim-ppm") != std::string::npos, c.ppm) << help;
        const std::string top = parseCtlArguments({"--help"}, "qx580ctl", c.driver).text;
        EXPECT_EQ(top.find("power-cycle") != std::string::npos, c.powerCycle) << top;
        // The word "simulated" appears in the program's help when either simulated feature is
        // present, and is absent only when both are.
        EXPECT_EQ(top.find("simulated") != std::string::npos, c.ppm || c.powerCycle) << top;
    }
}

// Each command's help: the program's own name in its usage, placeholders, only the options it takes,
// an example, and the manual last.
TEST(CtlOptions, EveryHelpNamesTheProgramGivesAnExampleAndEndsWithTheManual)
{
    // Each entry lists substrings that the help must contain and substrings it must not.
    // "ubcommand" catches both "subcommand" and "Subcommand".
    const struct {
        const char* command;
        std::vector<std::string> has, lacks;
    } cases[] = {
        {"", {"Usage: qx580ctl-sim [OPTIONS] COMMAND", "\nCommands:\n", "outlives this program"}, {"ubcommand"}},
        {"read", {"Usage: qx580ctl-sim read [OPTIONS]", "--port LPT1|LPT2", "--address N", "--sim-ppm PPM",
                  "Example: qx580ctl-sim read "}, {"--interval"}},
        {"find", {"Usage: qx580ctl-sim find", "--port LPT1|LPT2", "Example: qx580ctl-sim find "}, {"--address"}},
        {"watch", {"--interval TIME", "--duration TIME", "--report TIME", "--csv FILE|-", "Example: qx580ctl-sim watch "}, {}},
        {"plot", {"Usage: qx580ctl-sim plot [OPTIONS] LOG OUT", "--size WIDTHxHEIGHT", "Example: qx580ctl-sim plot "},
         {"--port", "--sim-ppm"}},
        {"power-cycle", {"Usage: qx580ctl-sim power-cycle", "--sim-ppm PPM", "Example: qx580ctl-sim power-cycle"},
         {"--port", "--address"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::vector<std::string> arguments{"--help"};
        // An empty command string, whose first character is the terminating zero, leaves only
        // --help, which asks for the program's own help.
        if (*c.command)
            arguments.insert(arguments.begin(), c.command);
        // A program name other than qx580ctl is passed, so the usage and example lines must take
        // the name the parser was given rather than a fixed one.
        const CtlParse parse = parseCtlArguments(arguments, "qx580ctl-sim", {true, true});
        EXPECT_EQ(parse.status, 0);
        for (const std::string& text : c.has)
            EXPECT_NE(parse.text.find(text), std::string::npos) << text << " in\n" << parse.text;
        for (const std::string& text : c.lacks)
            EXPECT_EQ(parse.text.find(text), std::string::npos) << text << " in\n" << parse.text;
        // The program's help and every command's help must end with the pointer to the manual,
        // followed by a newline.
        EXPECT_TRUE(parse.text.ends_with("The whole manual: man qx580ctl\n")) << parse.text;
        // No help text may contain the placeholder TEXT.
        EXPECT_EQ(parse.text.find("TEXT"), std::string::npos) << parse.text;
    }
}

} // namespace
