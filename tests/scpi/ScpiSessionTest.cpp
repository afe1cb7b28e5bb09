// ScpiSession: whole program messages on a small tree, each row its response, its errors and its actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scpi/ScpiCall.h"
#include "scpi/ScpiError.h"
#include "scpi/ScpiNode.h"
#include "scpi/ScpiResponse.h"
#include "scpi/ScpiSession.h"
#include "scpi/ScpiStatus.h"
#include "scpi/ScpiSystem.h"

namespace {

// A tree with every shape that the rules care about: a subsystem of queries, optional nodes in front
// and at the end, settings that take numbers with and without suffixes, booleans and names; the watch's
// state is its OPERation condition, and a questionable condition is set as it is told.
class TestInstrument : public ScpiDevice {
public:
    // Builds the whole tree on root: the system and status commands first, then this instrument's
    // own rows. Each define call adds to the same tree.
    TestInstrument()
    {
        // Rows given ReachesDevice are what reachesDevice looks for. In the table near the end,
        // MEAS:COUN? and INIT report true and MEAS:TIME? reports false.
        const ScpiCommand commands[] = {
            {"MEASure:COUNt?", answer("7"), ReachesDevice},
            {"MEASure:TIME?", answer("0.5")},
            {"INITiate[:IMMediate]", act("start"), ReachesDevice},
            {"[SENSe:]TOTalize:CLEar", act("clear")},
            {"ROUTe:ADDRess",
             [this](ScpiCall& call) {
                 // expect(1, 1) asks for exactly one parameter and queues MissingParameter or
                 // ParameterNotAllowed otherwise. integer's three values serve MIN, MAX and DEF
                 // (0, 255 and 132 in the rows) and also bound the range. When either step fails,
                 // the optional is empty and address keeps its value.
                 if (const auto value = call.expect(1, 1) ? call.integer(0, {0, 255, 132}) : std::nullopt)
                     address = static_cast<int>(*value);
             }},
            {"ROUTe:ADDRess?",
             [this](ScpiCall& call) {
                 // Answers only when no parameter is given; otherwise expect queues the error and
                 // nothing is answered.
                 if (call.expect(0, 0))
                     call.respond(std::to_string(address));
             }},
            {"ROUTe:PORT",
             [this](ScpiCall& call) {
                 // choice gives the index of the matching name in any case: lpt2 selects LPT2,
                 // LPT3 queues IllegalParameterValue, and a number queues DataType.
                 if (const auto value = call.expect(1, 1) ? call.choice(0, {"LPT1", "LPT2"}) : std::nullopt)
                     port = *value == 0 ? "LPT1" : "LPT2";
             }},
            {"ROUTe:PORT?", [this](ScpiCall& call) { call.respond(port); }},
            {"CALCulate:RATE:INTerval",
             [this](ScpiCall& call) {
                 // number takes a minimum of 0.01, a maximum of 100 and a default of 0.1, and
                 // scales by the suffix before the range check. 250 MS gives 0.25, while 5 MS
                 // gives 0.005, which is below the minimum and so queues DataOutOfRange. A suffix
                 // not listed, such as KG, queues InvalidSuffix.
                 if (const auto value = call.expect(1, 1) ? call.number(0, {0.01, 100, 0.1}, {{"S", 1}, {"MS", 1e-3}})
                                                          : std::nullopt)
                     interval = *value;
             }},
            {"CALCulate:RATE:INTerval?", [this](ScpiCall& call) { call.respond(ScpiResponse::real(interval)); }},
            {"CALCulate:RATE:STATe",
             [this](ScpiCall& call) {
                 // boolean takes ON and OFF, or a number rounded to an integer where nonzero means
                 // on: 0.4 is off and 2 is on. The Measuring condition follows the value, and
                 // STAT:OPER:COND? reads it as 16.
                 if (const auto value = call.expect(1, 1) ? call.boolean(0) : std::nullopt) {
                     actions += *value ? "on " : "off ";
                     call.session().operation().setCondition(ScpiOperation::Measuring, *value);
                 }
             }},
            {"DIAGnostic:QUEStionable",
             [](ScpiCall& call) {
                 // Clears every condition bit and then sets the ones given, so the questionable
                 // condition becomes the value. Bit 15 never shows: 65535 reads back as 32767.
                 if (const auto value = call.expect(1, 1) ? call.integer(0, {0, 65535, 0}) : std::nullopt) {
                     call.session().questionable().setCondition(0xFFFF, false);
                     call.session().questionable().setCondition(static_cast<std::uint16_t>(*value), true);
                 }
             }},
        };
        root.define(scpiSystemCommands());
        root.define(scpiStatusCommands());
        root.define(commands);
    }

    std::string identity() override { return "Maker,QX-580,LPT1 132,1.0"; }
    // *RST lands here. Only address returns to 132 and the action is noted; port and interval keep
    // their values, and the operation enable keeps its value too, as ResetLeavesTheStatus shows.
    void reset() override
    {
        address = 132;
        actions += "reset ";
    }
    std::optional<int> selfTest(ScpiCall&) override { return 0; }

    // A query handler that takes no parameter and always answers the same text. It is static
    // because it touches no member.
    static ScpiHandler answer(std::string text)
    {
        return [text](ScpiCall& call) {
            if (call.expect(0, 0))
                call.respond(text);
        };
    }
    // Notes the action's name followed by a blank, so a row can check which commands ran and in
    // what order, for example "clear clear ".
    ScpiHandler act(std::string what)
    {
        return [this, what](ScpiCall& call) {
            if (call.expect(0, 0))
                actions += what + " ";
        };
    }

    ScpiNode root;
    // The settings that commands change and queries read back. Their starting values are also the
    // defaults the rows expect after DEF or *RST.
    int address = 132;
    std::string port = "LPT1";
    double interval = 0.1;
    std::string actions;
};

// The codes in the queue, oldest first, and the queue emptied.
std::vector<int> drain(ScpiSession& session)
{
    std::vector<int> codes;
    // Reads next() until an entry starts with "0,", the answer of an empty queue, and keeps the
    // code that std::stoi parses from the front of each entry. For example, -222,"Data out of
    // range;ROUT:ADDR" gives -222.
    for (std::string entry; (entry = session.errors().next()).rfind("0,", 0) != 0;)
        codes.push_back(std::stoi(entry));
    return codes;
}

struct MessageCase {
    const char* name;
    std::string message;
    // Everything execute returns: the answers of one message joined by ; and ended by a newline,
    // or empty when nothing answers.
    std::string response;
    std::vector<int> errors;
    // Empty by default, for rows in which no handler notes an action.
    std::string actions = "";
};

class MessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageTest, AnswersAndQueues)
{
    TestInstrument instrument;
    ScpiSession session(instrument.root, instrument);
    const MessageCase& row = GetParam();
    // Each row gets a fresh instrument and session, so no setting, status bit or queued error
    // carries over from another row.
    EXPECT_EQ(session.execute(row.message), row.response);
    EXPECT_EQ(drain(session), row.errors);
    EXPECT_EQ(instrument.actions, row.actions);
}

using namespace ScpiError;

// Status numbers in the rows add up bit values. For *ESR?, 144 is power-on 128 plus execution
// error 16, and 129 adds operation complete 1. For *STB?, the bits are error available 4,
// questionable summary 8, message available 16, event summary 32, service request 64 and operation
// summary 128, so *SRE 255 reads back 191, without 64. After MEAS:COUN?, a unit without a leading
// colon is looked up under MEASure, so MEAS:TIME? there is undefined and ends the message. An
// execution error such as ROUT:ADDR 300 ends only its own unit.
const MessageCase MessageCases[] = {
    // forms of a header
    {"ShortForm", "MEAS:COUN?", "7\n", {}},
    {"LongForm", "MEASURE:COUNT?", "7\n", {}},
    {"AnyCase", "meAsUre:cOuNt?", "7\n", {}},
    {"LeadingColon", ":MEAS:COUN?", "7\n", {}},
    {"PartLongFormIsNoForm", "MEASU:COUN?", "", {UndefinedHeader}},
    {"UnknownHeader", "MEAS:PER?", "", {UndefinedHeader}},
    {"QueryOfACommand", "INIT?", "", {UndefinedHeader}},
    {"CommandOfAQuery", "MEAS:COUN", "", {UndefinedHeader}},
    {"MnemonicTooLong", "MEASUREMENTSX:COUN?", "", {MnemonicTooLong}},
    {"EmptyMessage", "", "", {}},
    {"BlanksOnly", " \t\r", "", {}},
    {"TrailingCarriageReturn", "MEAS:COUN?\r", "7\n", {}},
    // optional nodes
    {"OptionalLeafLeftOut", "INIT", "", {}, "start "},
    {"OptionalLeafGiven", "INIT:IMM", "", {}, "start "},
    {"OptionalRootGiven", "SENS:TOT:CLE", "", {}, "clear "},
    {"OptionalRootLeftOut", "TOT:CLE", "", {}, "clear "},
    {"OptionalQueryLeafLeftOut", "SYST:ERR?", "0,\"No error\"\n", {}},
    // compound messages and the tree rules
    {"SiblingAfterSemicolon", "MEAS:COUN?;TIME?", "7;0.5\n", {}},
    {"RootedAfterSemicolon", "MEAS:COUN?;:MEAS:TIME?", "7;0.5\n", {}},
    {"UnrootedFromTheRootIsUndefined", "MEAS:COUN?;MEAS:TIME?", "7\n", {UndefinedHeader}},
    {"CommonLeavesThePath", "MEAS:COUN?;*IDN?;TIME?", "7;Maker,QX-580,LPT1 132,1.0;0.5\n", {}},
    {"PathThroughAnOptionalNode", "TOT:CLE;CLE", "", {}, "clear clear "},
    {"UndefinedEndsTheMessage", "MEAS:COUN?;BOGUS;TIME?", "7\n", {UndefinedHeader}},
    {"ExecutionErrorEndsOnlyItsUnit", "ROUT:ADDR 300;ADDR?", "132\n", {DataOutOfRange}},
    {"TrailingSemicolon", "MEAS:COUN?;", "7\n", {}},
    {"EmptyUnit", "MEAS:COUN?;;TIME?", "7\n", {Syntax}},
    {"EachMessageStartsAtTheRoot", "TIME?", "", {UndefinedHeader}},
    // numbers in every form
    {"Integer", "ROUT:ADDR 4;ADDR?", "4\n", {}},
    {"PlusSign", "ROUT:ADDR +4;ADDR?", "4\n", {}},
    {"Hexadecimal", "ROUT:ADDR #H84;ADDR?", "132\n", {}},
    {"HexadecimalLowerCase", "ROUT:ADDR #hff;ADDR?", "255\n", {}},
    {"Octal", "ROUT:ADDR #Q204;ADDR?", "132\n", {}},
    {"Binary", "ROUT:ADDR #B10000100;ADDR?", "132\n", {}},
    {"Exponent", "ROUT:ADDR 1.32E2;ADDR?", "132\n", {}},
    {"ExponentWithBlanks", "ROUT:ADDR 1320 e -1;ADDR?", "132\n", {}},
    {"LeadingPoint", "ROUT:ADDR .4E1;ADDR?", "4\n", {}},
    {"TrailingPoint", "ROUT:ADDR 4.;ADDR?", "4\n", {}},
    {"RoundedDown", "ROUT:ADDR 132.4;ADDR?", "132\n", {}},
    {"RoundedUpIntoRange", "ROUT:ADDR 254.6;ADDR?", "255\n", {}},
    {"RoundedUpOutOfRange", "ROUT:ADDR 255.5;ADDR?", "132\n", {DataOutOfRange}},
    {"Negative", "ROUT:ADDR -1", "", {DataOutOfRange}},
    {"Minimum", "ROUT:ADDR MIN;ADDR?", "0\n", {}},
    {"MaximumLongForm", "ROUT:ADDR maximum;ADDR?", "255\n", {}},
    {"Default", "ROUT:ADDR 4;ADDR DEF;ADDR?", "132\n", {}},
    {"Infinity", "ROUT:ADDR INF", "", {DataOutOfRange}},
    {"HugeExponentOverflows", "ROUT:ADDR 1E400", "", {DataOutOfRange}},
    {"TinyExponentIsZero", "ROUT:ADDR 1E-400;ADDR?", "0\n", {}},
    {"ExponentTooLarge", "ROUT:ADDR 1E99999", "", {ExponentTooLarge}},
    {"ExponentWithoutDigits", "ROUT:ADDR 1E", "", {InvalidCharacterInNumber}},
    {"TwoPoints", "ROUT:ADDR 1.2.3", "", {InvalidCharacterInNumber}},
    {"SignOnly", "ROUT:ADDR -", "", {InvalidCharacterInNumber}},
    {"BadHexDigit", "ROUT:ADDR #H8G", "", {InvalidCharacterInNumber}},
    {"BlockData", "ROUT:ADDR #13abc", "", {BlockDataNotAllowed}},
    {"SuffixScales", "CALC:RATE:INT 250 MS;INT?", "2.500000000E-01\n", {}},
    {"SuffixWithoutBlank", "CALC:RATE:INT 2S;INT?", "2.000000000E+00\n", {}},
    {"SuffixNotTaken", "CALC:RATE:INT 2 KG", "", {InvalidSuffix}},
    {"SuffixWhereNoneIsTaken", "ROUT:ADDR 4 MS", "", {SuffixNotAllowed}},
    {"ScaledOutOfRange", "CALC:RATE:INT 5 MS", "", {DataOutOfRange}},
    // other kinds of parameter
    {"NameShortForm", "ROUT:PORT lpt2;PORT?", "LPT2\n", {}},
    {"NameUnknown", "ROUT:PORT LPT3", "", {IllegalParameterValue}},
    {"NumberForAName", "ROUT:PORT 2", "", {DataType}},
    {"StringForANumber", "ROUT:ADDR \"4\"", "", {DataType}},
    {"OtherNameForANumber", "ROUT:ADDR MAXI", "", {DataType}},
    {"BooleanOn", "CALC:RATE:STAT ON", "", {}, "on "},
    {"BooleanRoundsToZero", "CALC:RATE:STAT 0.4", "", {}, "off "},
    {"BooleanOtherNumber", "CALC:RATE:STAT 2", "", {}, "on "},
    {"BooleanNeither", "CALC:RATE:STAT MAYBE", "", {IllegalParameterValue}},
    {"UnclosedString", "ROUT:PORT \"LPT1", "", {InvalidStringData}},
    {"MissingParameter", "ROUT:ADDR", "", {MissingParameter}},
    {"ParameterTooMany", "ROUT:ADDR 1,2", "", {ParameterNotAllowed}},
    {"ParameterOnAQuery", "MEAS:COUN? 5", "", {ParameterNotAllowed}},
    {"EmptyParameter", "ROUT:ADDR 1,", "", {Syntax}},
    {"NoSeparatorBetweenParameters", "ROUT:ADDR 1 2", "", {InvalidSeparator}},
    {"CommaAfterHeader", "ROUT:ADDR,5", "", {InvalidSeparator}},
    // broken headers
    {"DoubleColon", "MEAS::COUN?", "", {Syntax}},
    {"ColonAtTheEnd", "MEAS:", "", {Syntax}},
    {"DigitFirst", "1MEAS?", "", {Syntax}},
    {"ByteAboveAscii", "MEAS:COUN\xC3\xA9?", "", {InvalidCharacter}},
    {"SyntaxAfterAnAnswer", "MEAS:COUN?;MEAS:", "7\n", {Syntax}},
    // the common commands
    {"Identity", "*IDN?", "Maker,QX-580,LPT1 132,1.0\n", {}},
    {"IdentityLowerCase", "*idn?", "Maker,QX-580,LPT1 132,1.0\n", {}},
    {"UnknownCommon", "*FOO", "", {UndefinedHeader}},
    {"CommonWithoutItsQuestionMark", "*IDN", "", {UndefinedHeader}},
    {"CommonQueryOfACommand", "*CLS?", "", {UndefinedHeader}},
    {"ResetIsTheDevices", "ROUT:ADDR 4;*RST;ADDR?", "132\n", {}, "reset "},
    {"PowerOnAtFirst", "*ESR?", "128\n", {}},
    {"EventStatusReadClears", "*ESR?;*ESR?", "128;0\n", {}},
    {"ExecutionErrorBit", "ROUT:ADDR 999;*ESR?", "144\n", {DataOutOfRange}},
    {"OperationComplete", "*OPC;*ESR?", "129\n", {}},
    {"OperationCompleteQuery", "*OPC?;*WAI", "1\n", {}},
    {"EventEnable", "*ESE 36;*ESE?", "36\n", {}},
    {"EventEnableOutOfRange", "*ESE 256", "", {DataOutOfRange}},
    {"StatusSummary", "*ESE 128;*STB?", "32\n", {}},
    {"ServiceRequestMasksItsOwnBit", "*SRE 255;*SRE?", "191\n", {}},
    {"ServiceRequest", "*ESE 128;*SRE 32;*STB?", "96\n", {}},
    {"ErrorAvailable", "ROUT:ADDR 999;*STB?", "4\n", {DataOutOfRange}},
    {"ClearStatus", "ROUT:ADDR 999;*CLS;*STB?;*ESR?", "0;0\n", {}},
    {"SelfTest", "*TST?", "0\n", {}},
    {"Options", "*OPT?", "0\n", {}},
    {"TriggerIsIgnoredAsAnExecutionError", "*TRG;*ESR?", "144\n", {TriggerIgnored}},
    {"TriggerTakesNoParameter", "*TRG 1", "", {ParameterNotAllowed}},
    {"WaitTakesNoParameter", "*WAI 1", "", {ParameterNotAllowed}},
    // the message available bit: an answer of the same message queued ahead
    {"MessageAvailableAheadOfTheStatusByte", "MEAS:COUN?;*STB?", "7;16\n", {}},
    {"NoMessageAvailableAlone", "*STB?", "0\n", {}},
    {"StatusByteItselfIsAnAnswerAhead", "*STB?;*STB?", "0;16\n", {}},
    {"MessageAvailableRequestsService", "*SRE 16;:MEAS:COUN?;*STB?", "7;80\n", {}},
    {"MessageAvailableLeftByClearStatus", "MEAS:COUN?;*CLS;*STB?", "7;16\n", {}},
    // the status registers and their summaries in the status byte
    {"ConditionFollows", "CALC:RATE:STAT ON;:STAT:OPER:COND?", "16\n", {}, "on "},
    {"EventLatchesTheRise", "CALC:RATE:STAT ON;STAT OFF;:STAT:OPER:COND?;EVEN?;EVEN?", "0;16;0\n", {}, "on off "},
    {"EventLeftOut", "CALC:RATE:STAT ON;:STAT:OPER?;OPER?", "16;0\n", {}, "on "},
    {"FallSetsNoEvent", "CALC:RATE:STAT ON;:STAT:OPER?;:CALC:RATE:STAT OFF;:STAT:OPER?", "16;0\n", {}, "on off "},
    {"SummaryNeedsItsEnable", "CALC:RATE:STAT ON;*STB?", "0\n", {}, "on "},
    {"OperationSummary", "STAT:OPER:ENAB 16;:CALC:RATE:STAT ON;*STB?", "128\n", {}, "on "},
    {"OperationSummaryRequestsService", "*SRE 128;:STAT:OPER:ENAB 16;:CALC:RATE:STAT ON;*STB?", "192\n", {}, "on "},
    {"SummaryLastsUntilTheEventIsRead", "STAT:OPER:ENAB 16;:CALC:RATE:STAT ON;STAT OFF;*STB?;:STAT:OPER?;*STB?",
     "128;16;16\n", {}, "on off "},
    {"QuestionableSummary", "STAT:QUES:ENAB 512;:DIAG:QUES 512;*STB?;:STAT:QUES:COND?", "8;512\n", {}},
    {"QuestionableBitNotEnabled", "STAT:QUES:ENAB 512;:DIAG:QUES 1024;*STB?", "0\n", {}},
    {"RegistersAreApart", "DIAG:QUES 16;:STAT:OPER:COND?;:STAT:QUES:COND?", "0;16\n", {}},
    {"ConditionNeverSetsBit15", "DIAG:QUES 65535;:STAT:QUES:COND?;EVEN?", "32767;32767\n", {}},
    {"EnableDropsBit15", "STAT:QUES:ENAB 65535;ENAB?", "32767\n", {}},
    {"EnableNonDecimal", "STAT:OPER:ENAB #H10;ENAB?", "16\n", {}},
    {"EnableOutOfRange", "STAT:OPER:ENAB 65536", "", {DataOutOfRange}},
    {"EnableNegative", "STAT:OPER:ENAB -1", "", {DataOutOfRange}},
    {"EnableMissing", "STAT:QUES:ENAB", "", {MissingParameter}},
    {"PresetClearsTheEnablesAndKeepsTheEvents",
     "STAT:OPER:ENAB 16;:STAT:QUES:ENAB 512;:CALC:RATE:STAT ON;:STAT:PRES;:STAT:OPER:ENAB?;:STAT:QUES:ENAB?;*STB?;"
     ":STAT:OPER?",
     "0;0;16;16\n", {}, "on "},
    {"PresetLeavesTheCommonEnables", "*ESE 36;*SRE 32;:STAT:PRES;*ESE?;*SRE?", "36;32\n", {}},
    {"ClearStatusEmptiesTheEventsAndKeepsTheConditions",
     "CALC:RATE:STAT ON;:DIAG:QUES 512;*CLS;:STAT:OPER:EVEN?;COND?;:STAT:QUES:EVEN?;COND?", "0;16;0;512\n", {}, "on "},
    // a header that leaves out [:EVENt] ends at its parent's node, as one that names it ends at its own
    {"PathAfterALeftOutEvent", "DIAG:QUES 16;:STAT:QUES?;OPER?", "16;0\n", {}},
    {"PathAfterAGivenEvent", "DIAG:QUES 16;:STAT:QUES:EVEN?;COND?", "16;16\n", {}},
    {"ResetLeavesTheStatus", "STAT:OPER:ENAB 16;*RST;:STAT:OPER:ENAB?", "16\n", {}, "reset "},
    {"EventIsAQueryAlone", "STAT:OPER:EVEN", "", {UndefinedHeader}},
    {"UnknownStatusNode", "STAT:OPER:FOO?", "", {UndefinedHeader}},
    // the error queue's own queries
    {"ErrorNext", "ROUT:ADDR 999;:SYST:ERR:NEXT?", "-222,\"Data out of range;ROUT:ADDR\"\n", {}},
    {"ErrorCount", "ROUT:ADDR 999;ADDR 999;:SYST:ERR:COUN?", "2\n", {DataOutOfRange, DataOutOfRange}},
    {"ErrorAll", "ROUT:ADDR 999;:BOGUS", "", {DataOutOfRange, UndefinedHeader}},
    {"ErrorAllQuery", "ROUT:ADDR 999;:SYST:ERR:ALL?;ALL?",
     "-222,\"Data out of range;ROUT:ADDR\";0,\"No error\"\n", {}},
    {"Version", "SYST:VERS?", "1999.0\n", {}},
};

// Each row's name becomes its test's name, so names have to be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Messages, MessageTest, ::testing::ValuesIn(MessageCases),
                         [](const auto& info) { return info.param.name; });

// A message reaches the device where a unit that would run does, found by the same path rules; nothing
// of it runs while the server asks.
TEST(ScpiSessionTest, MessageReachesTheDeviceWhereAUnitThatRunsDoes)
{
    TestInstrument instrument;
    // The session is const: reachesDevice only looks at a message, so nothing runs and actions
    // stay empty.
    const ScpiSession session(instrument.root, instrument);
    // The path rules are those of execute. In MEAS:TIME?;COUN? the second unit is found under
    // MEASure and reaches the device, while with a leading colon it is undefined. An undefined
    // unit first, as in NOPE?;:MEAS:COUN?, keeps the rest from counting, and *TST without its ?
    // reaches nothing.
    const struct {
        const char* message;
        bool reaches;
    } rows[] = {
        {"MEAS:TIME?", false},         {"MEAS:COUN?", true},       {"MEAS:TIME?;COUN?", true},
        {"MEAS:TIME?;:COUN?", false},  {"INIT", true},             {"INITIATE:IMMEDIATE", true},
        {"*IDN?;SYST:ERR?", false},    {"*TST?", true},            {"*RST;*CLS", false},
        {"NOPE?;:MEAS:COUN?", false},  {"SYST:ERR?;:MEAS:COUN?", true}, {"*STB?;*TST?", true},
        {"*tst?", true},               {"*TST", false},            {"STAT:OPER?;*OPT?", false},
        {"MEAS:TIME?;COUN?\x01", true}, {"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(session.reachesDevice(row.message), row.reaches);
    }
    EXPECT_EQ(instrument.actions, "");
}

TEST(ScpiSessionTest, FullQueueKeepsItsOldestAndEndsInOverflow)
{
    TestInstrument instrument;
    ScpiSession session(instrument.root, instrument);
    // Twenty undefined headers, each queuing one error.
    for (int i = 0; i < 20; ++i)
        session.execute("BOGUS" + std::to_string(i));
    EXPECT_EQ(session.errors().count(), ScpiErrorQueue::Capacity);
    // The oldest error stays first. The detail after the semicolon is the header that failed.
    EXPECT_EQ(session.errors().next(), "-113,\"Undefined header;BOGUS0\"");
    const std::vector<int> rest = drain(session);
    ASSERT_EQ(rest.size(), ScpiErrorQueue::Capacity - 1);
    // Errors keep their order up to the last place, which holds QueueOverflow instead of the
    // newest error.
    EXPECT_EQ(rest[rest.size() - 2], UndefinedHeader);
    EXPECT_EQ(rest.back(), QueueOverflow);
    // room again: new errors queue as before
    session.execute("BOGUS");
    EXPECT_EQ(drain(session), std::vector<int>{UndefinedHeader});
}

TEST(ScpiSessionTest, CommandErrorSetsItsBitForTheNextMessage)
{
    TestInstrument instrument;
    ScpiSession session(instrument.root, instrument);
    // BOGUS ends this message, so its *ESR? never runs and the power-on bit stays unread. The next
    // *ESR? then reads 160: power-on 128 plus command error 32.
    session.execute("BOGUS;*ESR?");
    EXPECT_EQ(session.execute("*ESR?"), "160\n"); // power-on and command error
}

TEST(ScpiSessionTest, ClientBytesInAnErrorAreMadeSafe)
{
    TestInstrument instrument;
    ScpiSession session(instrument.root, instrument);
    // The client's quote is doubled in the detail so the quoted error string stays well formed,
    // and the detail gives its position, 5.
    session.execute("MEAS\"");
    EXPECT_EQ(session.errors().next(), "-102,\"Syntax error;'\"\"' at 5\"");
    // A byte above ASCII in the number shows as ? in the detail.
    session.execute("ROUT:ADDR -\xFF");
    EXPECT_EQ(session.errors().next(), "-121,\"Invalid character in number;-?\"");
}

// A header that ends where its mnemonic belongs names what came before the missing mnemonic.
TEST(ScpiSessionTest, MissingMnemonicNamesWhereItBelongs)
{
    TestInstrument instrument;
    ScpiSession session(instrument.root, instrument);
    // A lone * and a header ending in : each stop where a mnemonic should follow, and the detail
    // names the character before that point.
    for (const auto& [message, error] : {std::pair{"*", "-102,\"Syntax error;no mnemonic after '*'\""},
                                         std::pair{"MEAS:", "-102,\"Syntax error;no mnemonic after ':'\""}}) {
        session.execute(message);
        EXPECT_EQ(session.errors().next(), error) << message;
    }
}

TEST(ScpiSessionTest, LongDetailIsCutBelowTheStandardsLimit)
{
    TestInstrument instrument;
    ScpiSession session(instrument.root, instrument);
    std::string header;
    // Builds a 1301-character header: 100 mnemonics of 12 letters, each with its colon, and a
    // final X.
    for (int i = 0; i < 100; ++i)
        header += "ABCDEFGHIJKL:";
    session.execute(header + "X");
    // The error string, detail included, stays at most 255 characters however long the header is.
    EXPECT_LE(session.errors().next().size(), 255u);
}

TEST(ScpiSessionTest, ListingNamesEveryHeaderInScpiNotation)
{
    TestInstrument instrument;
    const std::string listing = instrument.root.listing();
    // Each header is searched for with its newline, so it has to appear as written at the end of a
    // line, with optional nodes bracketed and queries keeping their ?.
    for (const char* header : {"SYSTem:ERRor[:NEXT]?\n", "INITiate[:IMMediate]\n", "[SENSe:]TOTalize:CLEar\n",
                               "ROUTe:ADDRess\n", "ROUTe:ADDRess?\n"})
        EXPECT_NE(listing.find(header), std::string::npos) << header << " in\n" << listing;
}

} // namespace
