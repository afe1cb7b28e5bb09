// ScpiNode: a tree made from a flat table lists each header as its row writes it, and finds each in its forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "scpi/ScpiCall.h"
#include "scpi/ScpiNode.h"
#include "scpi/ScpiSession.h"

namespace {

// The headers use SCPI notation: upper-case letters are the short form, brackets mark a node that
// may be left out, and ? marks a query. ROUTe:PORT has a command, a query and a child, so one node
// carries both handlers and children.
const char* const Headers[] = {
    "MEASure:COUNt?", "MEASure:TIME?", "[SENSe:]TOTalize:CLEar[:IMMediate]", "INITiate[:IMMediate]", "ROUTe:PORT",
    "ROUTe:PORT?", "ROUTe:PORT:STATus?", "SYSTem:ERRor[:NEXT]?", "SYSTem:ERRor:COUNt?", "CALCulate:RATE[:DATA]?",
};

// Splits the listing into lines and sorts them, so the comparison does not depend on the order in
// which the tree lists its headers.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ScpiNodeTest, ListsEveryHeaderAsItsRowWritesIt)
{
    std::vector<ScpiCommand> table;
    for (const char* header : Headers)
        table.push_back({header, [](ScpiCall&) {}});
    ScpiNode root;
    root.define(table);
    std::vector<std::string> expected(std::begin(Headers), std::end(Headers));
    std::sort(expected.begin(), expected.end());
    // Each header has to come back exactly as its row wrote it, with case and brackets included.
    EXPECT_EQ(lines(root.listing()), expected);
}

// The least a session needs from a device; every answer is fixed.
class NoDevice : public ScpiDevice {
public:
    std::string identity() override { return "Test,QX-580,0,0"; }
    void reset() override {}
    std::optional<int> selfTest(ScpiCall&) override { return 0; }
};

struct FindCase {
    const char* name;
    const char* message;
    const char* row; // the row whose handler the message reaches, "" for none
};

class ScpiNodeFindTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(ScpiNodeFindTest, ReachesTheRowsHandler)
{
    std::string called;
    std::vector<ScpiCommand> table;
    // Each handler writes its own row's header into called, so the test sees which row a message
    // reached. called stays empty when no handler runs.
    for (const char* header : Headers)
        table.push_back({header, [&called, header](ScpiCall&) { called = header; }});
    ScpiNode root;
    root.define(table);
    NoDevice device;
    ScpiSession session(root, device);
    session.execute(GetParam().message);
    EXPECT_EQ(called, GetParam().row);
}

// INIT? finds no row because only the command INITiate is defined, and MEAS:PER? names no node;
// both leave called empty.
const FindCase FindCases[] = {
    {"ShortForms", "MEAS:COUN?", "MEASure:COUNt?"},
    {"OptionalInFrontLeftOut", "TOT:CLE", "[SENSe:]TOTalize:CLEar[:IMMediate]"},
    {"OptionalInFrontAndAtTheEnd", "SENS:TOT:CLE:IMM", "[SENSe:]TOTalize:CLEar[:IMMediate]"},
    {"OptionalAtTheEndLeftOut", "INIT", "INITiate[:IMMediate]"},
    {"CommandOfANodeWithAQuery", "ROUT:PORT LPT2", "ROUTe:PORT"},
    {"QueryBesideACommand", "ROUT:PORT?", "ROUTe:PORT?"},
    {"ChildOfANodeWithHandlers", "ROUTE:PORT:STATUS?", "ROUTe:PORT:STATus?"},
    {"LeafLeftOut", "SYST:ERR?", "SYSTem:ERRor[:NEXT]?"},
    {"QueryOfACommand", "INIT?", ""},
    {"UnknownHeader", "MEAS:PER?", ""},
};

INSTANTIATE_TEST_SUITE_P(Headers, ScpiNodeFindTest, ::testing::ValuesIn(FindCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
