// CureCommands: every command that the table of causes prints is one that its tool takes as printed.
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CtlOptions.h"

namespace {

using Words = std::vector<std::string>;

// Splits on any whitespace and honours no quotes, so "sudo  modprobe" gives two words.
Words wordsOf(const std::string& text)
{
    Words words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Letters, digits, '_' and '-' only, so "parport_pc" is a name but "parport=none" and
// "/dev/parport0" are not.
bool isName(const std::string& word) { return std::regex_match(word, std::regex("[A-Za-z0-9_-]+")); }
bool isUser(const std::string& word) { return word == "$USER" || isName(word); }
// A lone "-" is not an option.
bool isOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// modprobe takes the words after the first module as that module's parameters, so loading two needs -a.
std::string modprobe(const Words& operands)
{
    bool all = false;
    Words modules;
    // Any removal or -a form lets several modules follow. A word that is neither option nor name
    // passes only as a parameter: it must follow a first module, contain '=', and come without -a
    // or -r. So "lp parport=none" passes and "-a lp x=y" does not.
    for (const std::string& word : operands) {
        if (word == "-a" || word == "--all" || word == "-r" || word == "--remove")
            all = true;
        else if (isOption(word))
            return "an option modprobe(8) does not take: " + word;
        else if (isName(word))
            modules.push_back(word);
        else if (all || modules.empty() || word.find('=') == std::string::npos)
            return "not a module name: " + word;
    }
    if (modules.empty())
        return "no module";
    // "parport_pc ppdev" without -a ends here, with ppdev read as a parameter of parport_pc.
    if (modules.size() > 1 && !all)
        return "the second module is taken as a parameter of the first: use -a";
    return {};
}

// Without -a, -G sets the user's groups to the list alone: every other group is lost.
std::string usermod(const Words& operands)
{
    // The joined form with exactly three operands; "-G lp $USER" also has three but fails on its
    // first word.
    if (operands.size() == 3 && operands[0] == "-aG" && isName(operands[1]) && isUser(operands[2]))
        return {};
    // The same check with -a and -G as separate words.
    if (operands.size() == 4 && operands[0] == "-a" && operands[1] == "-G" && isName(operands[2]) &&
        isUser(operands[3]))
        return {};
    return "not usermod -aG GROUP USER";
}

std::string oneName(const Words& operands)
{
    // "newgrp lp users" fails, since only a single name is taken.
    return operands.size() == 1 && isName(operands[0]) ? "" : "not one name";
}

std::string paths(const Words& operands)
{
    // Each operand must be absolute; an empty operand list is refused as well.
    for (const std::string& word : operands)
        if (word.empty() || word[0] != '/')
            return "not a path: " + word;
    return operands.empty() ? "no path" : "";
}

// fuser's -v, then the files whose users it names.
std::string fuser(const Words& operands)
{
    // "fuser /dev/parport0" fails here because -v must come first.
    return !operands.empty() && operands[0] == "-v" ? paths(Words(operands.begin() + 1, operands.end()))
                                                   : "not fuser -v FILE";
}

// A line of modprobe.d(5): options MODULE PARAMETER=VALUE...
std::string options(const Words& operands)
{
    // At least one parameter must follow the module, so "options lp" is refused.
    if (operands.size() < 2 || !isName(operands[0]))
        return "not options MODULE PARAMETER=VALUE";
    for (auto word = operands.begin() + 1; word != operands.end(); ++word)
        if (!std::regex_match(*word, std::regex("[A-Za-z0-9_]+=[A-Za-z0-9_,]+")))
            return "not a module parameter: " + *word;
    return {};
}

std::string qx580ctl(const Words& operands)
{
    // Runs the program's own argument parser: a parse that yields options is no problem, and any
    // other parse gives its text as the problem.
    const CtlParse parse = parseCtlArguments(operands, "qx580ctl", {});
    return parse.options ? "" : parse.text;
}

// The tools the table may print, each with what it takes; sudo runs any of them.
const std::map<std::string, std::function<std::string(const Words&)>> Tools{
    {"modprobe", modprobe}, {"usermod", usermod},         {"rmmod", oneName},   {"newgrp", oneName},
    {"dmesg", [](const Words& operands) { return operands.empty() ? "" : "dmesg takes no operand here"; }},
    {"cat", paths},        {"fuser", fuser},             {"options", options}, {"qx580ctl", qx580ctl}};

// Declared ahead because problemOf calls it before its definition.
std::string problemOfCommand(Words words);

// What is wrong with a `code` span as a command, or as commands joined by &&; empty where it is one, or
// a path or name alone.
std::string problemOf(const std::string& span)
{
    // Each command before an "&&" is checked and then erased together with the "&&". "a && b"
    // checks {a}, leaves {b}, and the final call checks b.
    Words words = wordsOf(span);
    for (auto joint = std::find(words.begin(), words.end(), "&&"); joint != words.end();
         joint = std::find(words.begin(), words.end(), "&&")) {
        if (std::string problem = problemOfCommand(Words(words.begin(), joint)); !problem.empty())
            return problem;
        words.erase(words.begin(), joint + 1);
    }
    return problemOfCommand(words);
}

std::string problemOfCommand(Words words)
{
    // A leading or trailing "&&", or two in a row, leaves an empty command that is reported here.
    if (words.empty())
        return "empty";
    // A span that is a single path or name, such as `/dev/parport0` or `lp`, is prose rather than
    // a command.
    if (words.size() == 1 && (words[0][0] == '/' || isName(words[0])))
        return {};
    // Only one leading sudo is dropped; a bare "sudo" leaves no words and so finds no tool.
    if (words[0] == "sudo")
        words.erase(words.begin());
    const auto tool = words.empty() ? Tools.end() : Tools.find(words[0]);
    if (tool == Tools.end())
        return "no command the table may print";
    return tool->second(Words(words.begin() + 1, words.end()));
}

// Every `code` span of the cures, the table's second column.
std::vector<std::string> cureSpans(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> spans;
    // A row must begin with a cell holding one code span. The capture keeps the rest of the row
    // without its closing pipe.
    const std::regex row(R"(^\| `[^`]+` \| (.*) \|$)"), code("`([^`]+)`");
    for (std::string line; std::getline(in, line);) {
        std::smatch cells;
        // Headings, prose and the "|---|" separator do not start with "| `", so they are skipped.
        if (!std::regex_match(line, cells, row))
            continue;
        const std::string cure = cells[1];
        for (std::sregex_iterator span(cure.begin(), cure.end(), code), end; span != end; ++span)
            spans.push_back((*span)[1]);
    }
    return spans;
}

} // namespace

TEST(CureCommands, EveryCommandOfTheTableIsOneItsToolTakes)
{
    const std::vector<std::string> spans = cureSpans(CAUSES_TABLE);
    // A missing file reads as empty and yields no spans, which would let the loop below pass with
    // nothing checked.
    ASSERT_GT(spans.size(), 10u);
    for (const std::string& span : spans)
        EXPECT_EQ(problemOf(span), "") << span;
    EXPECT_THAT(spans, ::testing::Contains("sudo modprobe -a parport_pc ppdev"));
    EXPECT_THAT(spans, ::testing::Contains("newgrp lp"));
}

TEST(CureCommands, TheCheckRefusesWhatATrapPrints)
{
    // Each string repeats one trap: two modules without -a, -G without -a, an extra operand, an
    // unknown option or tool, a misspelt subcommand, a bad second command after &&, options
    // without a parameter, and fuser without -v.
    for (const char* wrong : {"sudo modprobe parport_pc ppdev", "sudo usermod -G lp $USER", "sudo rmmod a b",
                              "sudo modprobe -x ppdev", "sudo frobnicate", "qx580ctl doctr", "newgrp lp users",
                              "sudo modprobe -r lp && sudo modprobe lp ppdev", "options lp", "fuser /dev/parport0"}) {
        SCOPED_TRACE(wrong);
        EXPECT_NE(problemOf(wrong), "");
    }
    // A parameter after the single module is accepted.
    EXPECT_EQ(problemOf("sudo modprobe lp parport=none"), "") << "a parameter of the one module";
}

TEST(CureCommands, TheModulesLoadFileNamesThePortDriversAndNotLp)
{
    std::ifstream in(MODULES_LOAD_FILE);
    Words modules;
    // Every other line is taken whole as one module name.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            modules.push_back(line);
    // Order is free, but the list must be exactly these two: lp and any duplicate fail.
    EXPECT_THAT(modules, ::testing::UnorderedElementsAre("parport_pc", "ppdev"))
        << "lp may have to stay off the module's port";
}
