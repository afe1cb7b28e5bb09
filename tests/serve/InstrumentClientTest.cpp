// InstrumentClient on the simulated bench (a module at 132 on LPT1, at 0 and 4 on LPT2) and a stepped clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SimFixture.h"
#include "sim/CrystalClock.h"
#include "cli/CtlOptions.h"
#include "scpi/ScpiError.h"
#include "serve/InstrumentClient.h"
#include "measure/ModuleProtocol.h"
#include "port/PrinterPortBus.h"

namespace {

using namespace std::chrono_literals;

// A count's seconds as the instrument gives them, with a digit for each tick.
std::string secondsOf(std::uint32_t count)
{
    char seconds[32];
    // A count is in ticks of 100000 a second: the whole seconds come from division and the
    // remainder is padded to five digits, so 123456 gives "1.23456".
    std::snprintf(seconds, sizeof seconds, "%u.%05u", count / 100000, count % 100000);
    return seconds;
}

// The instrument as qx580ctl serve sets it up, on the test's clock.
InstrumentSetup setupOn(TVicPort& driver, const SteppedClock& clock)
{
    // MinimumInterval and MaximumInterval are the serve command's bounds, so these tests check the
    // client with the limits it runs under in service.
    return {driver, clock, clock, "LPT1", 132, "1.0.0", MinimumInterval, MaximumInterval};
}

// Steps `clock` to each piece of the client's own work that falls due and runs it, as the server
// would, for `span`.
void runDueFor(InstrumentClient& client, SteppedClock& clock, std::chrono::nanoseconds span)
{
    // The clock only moves forward by a difference, so a target must not lie before the clock's
    // current time.
    const auto to = [&clock](std::chrono::nanoseconds time) {
        clock.advance(std::chrono::duration_cast<std::chrono::system_clock::duration>(time - clock.sinceOrigin()));
    };
    const auto end = clock.sinceOrigin() + span;
    // due() is read again on every pass because runDue may set a new due time; only work due
    // within the span is run.
    while (client.due() && *client.due() <= end) {
        to(*client.due());
        client.runDue();
    }
    // The clock is stepped to the span's end even when nothing fell due, so each call spends
    // exactly `span`.
    to(end);
}

class InstrumentClientTest : public SimFixture {
protected:
    InstrumentClientTest() { bench().wireDemo(); }

    // What the module at `address` on `port` counts now, read beside the instrument as qx580ctl would.
    std::uint32_t countAt(const std::string& port, std::uint8_t address)
    {
        // The count is read over a bus of its own on the same driver, so it checks the module
        // itself and not anything the client keeps.
        PrinterPortBus bus(driver, port);
        return readCount(bus, address);
    }
    std::string ask(InstrumentClient& client, const std::string& message) { return client.message(message); }

    InstrumentSetup setup = setupOn(driver, clock);
    InstrumentClient client{setup};
};

TEST_F(InstrumentClientTest, IdentityNamesTheRouteAndTheVersion)
{
    EXPECT_EQ(ask(client, "*IDN?"), "The Timer QX-580 developers,QX-580,LPT1 132,1.0.0\n");
    // ADDR follows ROUT:PORT on the same ROUT path, so the route moves to address 4 on LPT2 and
    // *IDN? reports that route.
    EXPECT_EQ(ask(client, "ROUT:PORT LPT2;ADDR 4;*IDN?"), "The Timer QX-580 developers,QX-580,LPT2 4,1.0.0\n");
}

TEST_F(InstrumentClientTest, ReadingIsTheCountAndAllOfItIsTheCountItsSecondsAndUtc)
{
    clock.advance(1234567us);
    const std::uint32_t count = countAt("LPT1", 132);
    ASSERT_GT(count, 0u);
    // The expected UTC time is the clock's whole seconds plus ".234", the milliseconds of the
    // 1.234567 s step cut down, which holds only if the stepped clock starts on a whole second.
    const std::string utc =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch()).count()) + ".234";
    EXPECT_EQ(ask(client, "READ?"), std::to_string(count) + "\n");
    EXPECT_EQ(ask(client, "READ:ALL?"), std::to_string(count) + "," + secondsOf(count) + "," + utc + "\n");
    EXPECT_EQ(ask(client, "MEAS:COUN?;TIME?"), std::to_string(count) + ";" + secondsOf(count) + "\n");
    EXPECT_EQ(ask(client, "SYST:ERR?"), "0,\"No error\"\n");
}

TEST_F(InstrumentClientTest, StartStopAndResetReachTheModule)
{
    clock.advance(1s);
    // ABOR stops the module, so its count must be the same one second later.
    ask(client, "ABOR");
    const std::uint32_t held = countAt("LPT1", 132);
    clock.advance(1s);
    EXPECT_EQ(countAt("LPT1", 132), held);
    ask(client, "INIT");
    clock.advance(1s);
    // INIT starts the module again, and one second adds 100000 counts.
    EXPECT_EQ(countAt("LPT1", 132), held + 100000);
    ask(client, "TOT:CLE");
    EXPECT_EQ(countAt("LPT1", 132), 0u);
    // The long forms, separated by leading colons that return to the root, give no error; the
    // ABORT at the end leaves the module stopped.
    ask(client, "SENSE:TOTALIZE:CLEAR;:INITIATE:IMMEDIATE;:ABORT");
    EXPECT_EQ(ask(client, "SYST:ERR:COUN?"), "0\n");
    // the other modules are left alone
    EXPECT_GT(countAt("LPT2", 4), 0u);
}

// A form of a header, and what it does to a module that runs or stands at a count: its answer, the error
// it queues, and what the module does in the second after it.
struct FormCase {
    enum class Answer { None, Count, Seconds, All, Configuration };
    // Module is the expected state one second after the message: Stands keeps the count, Runs adds
    // 100000, and Cleared means zero.
    enum class Module { Stands, Runs, Cleared };

    const char* name;
    const char* message;
    bool running;
    Answer answer;
    Module after;
    // This is compared as a prefix of the SYST:ERR? answer, so "0," means no error and a code such
    // as "-113," names the error the row expects.
    const char* error = "0,";
};
using Answer = FormCase::Answer;
using Module = FormCase::Module;

class HeaderFormTest : public InstrumentClientTest, public ::testing::WithParamInterface<FormCase> {
protected:
    std::string answerFor(Answer answer, std::uint32_t count) const
    {
        // UTC is built from the clock's milliseconds since the epoch as seconds.milliseconds,
        // matching READ:ALL?'s third field.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().time_since_epoch()).count();
        char utc[32];
        std::snprintf(utc, sizeof utc, "%lld.%03lld", static_cast<long long>(ms / 1000),
                      static_cast<long long>(ms % 1000));
        switch (answer) {
        case Answer::None: return "";
        case Answer::Count: return std::to_string(count) + "\n";
        case Answer::Seconds: return secondsOf(count) + "\n";
        case Answer::All: return std::to_string(count) + "," + secondsOf(count) + "," + utc + "\n";
        case Answer::Configuration: return "\"TOT:CONT\"\n";
        }
        // This is reached only if an Answer value outside the enum is passed; the string then
        // fails any comparison.
        return "no such answer";
    }
};

TEST_P(HeaderFormTest, ReachesItsRow)
{
    const FormCase& form = GetParam();
    clock.advance(1234567us);
    // Rows that are not running stop the module first, so the count read next is the one it stands
    // at.
    if (!form.running)
        ask(client, "ABOR");
    const std::uint32_t count = countAt("LPT1", 132);
    ASSERT_GT(count, 0u);
    EXPECT_EQ(ask(client, form.message), answerFor(form.answer, count));
    EXPECT_EQ(ask(client, "SYST:ERR?").rfind(form.error, 0), 0u);
    clock.advance(1s);
    // Every Cleared row starts with the module stopped, so a cleared module stays at 0 through the
    // second that follows.
    const std::uint32_t later = form.after == Module::Stands ? count : form.after == Module::Runs ? count + 100000 : 0;
    EXPECT_EQ(countAt("LPT1", 132), later);
}

// Each row is one header form: short or long, upper or lower case, with SENSe left out or given,
// and several that are refused with -113 (undefined header) or -108 (parameter not allowed). For
// example, ImmediateOfAbort is refused, so the module keeps running.
const FormCase FormCases[] = {
    {"Reading", "READ?", true, Answer::Count, Module::Runs},
    {"ReadingInLowerCase", "read?", false, Answer::Count, Module::Stands},
    {"AllOfAReading", "READ:ALL?", true, Answer::All, Module::Runs},
    {"TotalizeDataShort", "TOT:DATA?", false, Answer::Count, Module::Stands},
    {"TotalizeDataLong", "TOTALIZE:DATA?", false, Answer::Count, Module::Stands},
    {"TotalizeDataWithSense", "SENS:TOT:DATA?", false, Answer::Count, Module::Stands},
    {"TotalizeDataLongWithSense", "Sense:Totalize:Data?", true, Answer::Count, Module::Runs},
    {"MeasureCountShort", "MEAS:COUN?", false, Answer::Count, Module::Stands},
    {"MeasureCountLong", "MEASURE:COUNT?", false, Answer::Count, Module::Stands},
    {"MeasureTime", "MEAS:TIME?", false, Answer::Seconds, Module::Stands},
    {"MeasureTimeLong", "measure:time?", true, Answer::Seconds, Module::Runs},
    {"ConfigureShort", "CONF:TOT:CONT", true, Answer::None, Module::Runs},
    {"ConfigureLong", "CONFIGURE:TOTALIZE:CONTINUOUS", false, Answer::None, Module::Stands},
    {"ConfigurationShort", "CONF?", false, Answer::Configuration, Module::Stands},
    {"ConfigurationLong", "CONFIGURE?", false, Answer::Configuration, Module::Stands},
    {"ConfigureThenAsk", "CONF:TOT:CONT;:CONF?", false, Answer::Configuration, Module::Stands},
    {"InitiateShort", "INIT", false, Answer::None, Module::Runs},
    {"InitiateImmediate", "INIT:IMM", false, Answer::None, Module::Runs},
    {"InitiateLong", "INITIATE:IMMEDIATE", false, Answer::None, Module::Runs},
    {"AbortShort", "ABOR", true, Answer::None, Module::Stands},
    {"AbortLong", "ABORT", true, Answer::None, Module::Stands},
    {"ClearShort", "TOT:CLE", false, Answer::None, Module::Cleared},
    {"ClearImmediate", "TOT:CLE:IMM", false, Answer::None, Module::Cleared},
    {"ClearWithSense", "SENS:TOT:CLE", false, Answer::None, Module::Cleared},
    {"ClearLongWithSenseAndImmediate", "SENSE:TOTALIZE:CLEAR:IMMEDIATE", false, Answer::None, Module::Cleared},
    {"ClearAfterDataOnItsPath", "TOT:DATA?;CLE", false, Answer::Count, Module::Cleared},
    {"CommandOfTotalizeData", "TOT:DATA", false, Answer::None, Module::Stands, "-113,"},
    {"CommandOfAllOfAReading", "READ:ALL", false, Answer::None, Module::Stands, "-113,"},
    {"QueryOfConfigure", "CONF:TOT:CONT?", false, Answer::None, Module::Stands, "-113,"},
    {"QueryOfClear", "TOT:CLE:IMM?", false, Answer::None, Module::Stands, "-113,"},
    {"ImmediateOfAbort", "ABOR:IMM", true, Answer::None, Module::Runs, "-113,"},
    {"ParameterOnReading", "READ? 1", false, Answer::None, Module::Stands, "-108,"},
    {"ParameterOnConfigure", "CONF:TOT:CONT 1", false, Answer::None, Module::Stands, "-108,"},
};

// Each instance is named after its row, so a failure names the header form.
INSTANTIATE_TEST_SUITE_P(Forms, HeaderFormTest, ::testing::ValuesIn(FormCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstrumentClientTest, NoModuleAnswersGivesNaNAndHardwareMissing)
{
    // No module answers at address 40, so each reading, and each of the three READ:ALL? fields, is
    // 9.91E37, and only one error is queued for the message.
    EXPECT_EQ(ask(client, "ROUT:ADDR 40;:READ?;READ:ALL?"), "9.91E37;9.91E37,9.91E37,9.91E37\n");
    EXPECT_EQ(ask(client, "SYST:ERR?;ERR:COUN?"),
              "-241,\"Hardware missing;no module answers at address 40 on LPT1\";1\n");
    // *CLS empties the error queue, and INIT at the missing address queues the same
    // hardware-missing error again.
    ask(client, "*CLS;:INIT");
    EXPECT_EQ(ask(client, "SYST:ERR?"), "-241,\"Hardware missing;no module answers at address 40 on LPT1\"\n");
    // *TST? answers 1 for a missing module; elsewhere it answers 2 when the port itself fails, and
    // 0 here once *RST routes back to 132.
    EXPECT_EQ(ask(client, "*TST?"), "1\n");
    EXPECT_EQ(ask(client, "STAT:QUES:COND?;EVEN?"), "0;0\n") << "a module missing is no fault of the port's";
    EXPECT_EQ(ask(client, "*RST;*TST?"), "0\n");
}

TEST_F(InstrumentClientTest, SearchFindsTheModulesAndStopsAndResetsThem)
{
    clock.advance(2s);
    // FIND? answers with the number of modules found, followed by their addresses.
    EXPECT_EQ(ask(client, "ROUT:FIND?"), "1,132\n");
    EXPECT_EQ(ask(client, "ROUT:PORT LPT2;FIND?"), "2,0,4\n");
    clock.advance(1s);
    // A search stops and clears every module it finds, so one second later all three still read
    // zero.
    EXPECT_EQ(countAt("LPT2", 0), 0u);
    EXPECT_EQ(countAt("LPT2", 4), 0u);
    EXPECT_EQ(countAt("LPT1", 132), 0u);
}

// Every probe of a search on a port that the driver does not reach was made, and none reached a module.
TEST_F(InstrumentClientTest, SearchOnAPortNotReachedSaysSoWithTheDriversLine)
{
    // Closing the driver leaves the simulated ports out of reach, so every probe of the search
    // fails.
    driver.CloseDriver();
    EXPECT_EQ(ask(client, "ROUT:FIND?"), "9.91E37\n");
    EXPECT_EQ(ask(client, "SYST:ERR?"),
              "-240,\"Hardware error;module not found, the port could not be reached: Simulated printer ports\"\n");
}

TEST_F(InstrumentClientTest, EachClientHasItsOwnRouteAndResetRestoresIt)
{
    // The second client shares the setup but keeps its own route.
    InstrumentClient other(setup);
    // #H04 gives the address in hexadecimal, so ADDR? answers 4.
    ask(client, "ROUT:PORT LPT2;ADDR #H04");
    EXPECT_EQ(ask(client, "ROUT:PORT?;ADDR?"), "LPT2;4\n");
    EXPECT_EQ(ask(other, "ROUT:PORT?;ADDR?"), "LPT1;132\n");
    ask(client, "*RST");
    EXPECT_EQ(ask(client, "ROUT:PORT?;ADDR?"), "LPT1;132\n");
    // ADDR DEF sets the address back to the setup's default, 132.
    EXPECT_EQ(ask(client, "ROUT:ADDR 4;ADDR DEF;ADDR?"), "132\n");
}

TEST_F(InstrumentClientTest, ResetLeavesTheModuleCounting)
{
    clock.advance(1s);
    const std::uint32_t before = countAt("LPT1", 132);
    ask(client, "*RST");
    clock.advance(1s);
    // *RST touches only the client's settings: the module runs on, 100000 counts in the second.
    EXPECT_EQ(countAt("LPT1", 132), before + 100000);
}

TEST_F(InstrumentClientTest, MessageSpendsAtMostItsShareOfTheBus)
{
    std::string readings = "MEAS:COUN?";
    // The message holds ActionsPerMessage + 2 readings: the first one and ActionsPerMessage + 1
    // more.
    for (int i = 1; i < InstrumentClient::ActionsPerMessage + 2; ++i)
        readings += ";COUN?";
    const std::string answers = ask(client, readings);
    // The last two readings are past the share and answer 9.91E37; the first 9.91E37 lies 16
    // characters from the end, so every earlier reading was real.
    EXPECT_EQ(answers.substr(answers.size() - 17), ";9.91E37;9.91E37\n"); // the two beyond the share
    EXPECT_EQ(answers.find("9.91E37"), answers.size() - 16);
    EXPECT_EQ(ask(client, "SYST:ERR:COUN?"), "2\n");
    // A search uses up a whole share, so the second FIND? in the same message is refused with NaN.
    EXPECT_EQ(ask(client, "ROUT:FIND?;FIND?"), "1,132;9.91E37\n");
    EXPECT_EQ(ask(client, "SYST:ERR?"), "-223,\"Too much data;more than one message's share of the bus: 64 readings or "
                                        "one search\"\n");
    // the next message has its own share
    EXPECT_EQ(ask(client, "ROUT:FIND?"), "1,132\n");
    // a self-test is a reading too
    std::string selfTests = "*CLS;*TST?";
    // *CLS takes no share, so the loop makes ActionsPerMessage + 1 self-tests. Only the last
    // exceeds the share: it answers 9.91E37, the one before it answers 0, and a single error is
    // queued.
    for (int i = 0; i < InstrumentClient::ActionsPerMessage; ++i)
        selfTests += ";*TST?";
    const std::string tested = ask(client, selfTests);
    EXPECT_EQ(tested.substr(tested.size() - 11), ";0;9.91E37\n") << tested;
    EXPECT_EQ(ask(client, "SYST:ERR:COUN?"), "1\n");
}

// The port's trouble is what the client's last action found, until one finds it gone or the route moves.
TEST_F(InstrumentClientTest, QuestionableWhileThePortIsNotReached)
{
    driver.CloseDriver();
    // *STB? 28 is 4 (error queue) + 8 (questionable summary, enabled by ENAB 1024) + 16 (answers
    // waiting), while 1024 is the condition bit for a port that is not reached.
    EXPECT_EQ(ask(client, "STAT:QUES:ENAB 1024;:MEAS:COUN?;:STAT:QUES:COND?;*STB?"), "9.91E37;1024;28\n")
        << "an error queued, the questionable summary, and the two answers ahead";
    // The condition stays at 1024 because *TST? again fails to reach the port, but *STB? is only
    // 16: *CLS cleared the event that fed the summary, and the failed self-test queued no error.
    EXPECT_EQ(ask(client, "*CLS;*TST?;:STAT:QUES:COND?;*STB?"), "2;1024;16\n") << "the event was read by *CLS";
    EXPECT_EQ(ask(client, "ROUT:FIND?;:STAT:QUES:COND?"), "9.91E37;1024\n");
    driver.OpenDriver();
    EXPECT_NE(ask(client, "MEAS:COUN?"), "9.91E37\n");
    // A successful reading clears the condition, and the event stays 0 because *CLS already read
    // it.
    EXPECT_EQ(ask(client, "STAT:QUES:COND?;EVEN?"), "0;0\n");

    driver.CloseDriver();
    ask(client, "INIT");
    // A fresh failure sets the event again, and reading the event clears it, so the second EVEN?
    // answers 0.
    EXPECT_EQ(ask(client, "STAT:QUES:COND?;EVEN?;EVEN?"), "1024;1024;0\n") << "a new rise, a new event";
    // Moving the route clears the condition until an action on the new port finds trouble.
    EXPECT_EQ(ask(client, "ROUT:PORT LPT2;:STAT:QUES:COND?"), "0\n") << "nothing is known of the new port yet";
    EXPECT_EQ(ask(client, "ROUT:FIND?;:STAT:QUES:COND?"), "9.91E37;1024\n");
    EXPECT_EQ(ask(client, "*RST;:STAT:QUES:COND?"), "0\n");
}

TEST_F(InstrumentClientTest, MeasuringWhileTheWatchRuns)
{
    EXPECT_EQ(ask(client, "STAT:OPER:COND?"), "0\n");
    ask(client, "STAT:OPER:ENAB 16;*SRE 128");
    // While the rate watch runs, operation condition bit 16 is set; with OPER:ENAB 16 and *SRE
    // 128, *STB? is 208 = 128 (operation summary) + 64 (service request) + 16 (answer waiting).
    EXPECT_EQ(ask(client, "CALC:RATE:STAT ON;:STAT:OPER:COND?;*STB?"), "16;208\n");
    // Turning the watch off clears the condition, but the event latched by the start stays at 16
    // until EVEN? reads it; after that read, *STB? has only the waiting-answer bit.
    EXPECT_EQ(ask(client, "CALC:RATE:STAT OFF;:STAT:OPER:COND?;EVEN?;*STB?"), "0;16;16\n");
    EXPECT_EQ(ask(client, "STAT:OPER?;*STB?"), "0;16\n") << "the stop is no new event";
    // *RST turns the watch off, and the event answers 16 from the start earlier in the same
    // message.
    EXPECT_EQ(ask(client, "CALC:RATE:STAT ON;*RST;:STAT:OPER:COND?;EVEN?"), "0;16\n");
    EXPECT_EQ(ask(client, "STAT:OPER:ENAB?;*SRE?"), "16;128\n") << "*RST leaves the status reporting alone";
}

// Each of SCPI-1999's required commands and IEEE 488.2's mandatory common commands, in its short and its
// long form, on a client of its own.
struct RequiredCase {
    const char* name;
    std::string shortForm;
    std::string longForm;
    std::string response;
    // This is the code SYST:ERR? must start with, and 0 means no error.
    int error = 0;
};

class RequiredCommandTest : public InstrumentClientTest, public ::testing::WithParamInterface<RequiredCase> {};

TEST_P(RequiredCommandTest, AnswersInBothForms)
{
    const RequiredCase& row = GetParam();
    for (const std::string& form : {row.shortForm, row.longForm}) {
        SCOPED_TRACE(form);
        // A fresh client for each form keeps the event status and error queue from one form out of
        // the other's checks; the count of 0 after one SYST:ERR? shows at most one error was
        // queued.
        InstrumentClient fresh(setup);
        EXPECT_EQ(ask(fresh, form), row.response);
        EXPECT_EQ(std::stoi(ask(fresh, "SYST:ERR?")), row.error);
        EXPECT_EQ(ask(fresh, "SYST:ERR:COUN?"), "0\n");
    }
}

// A fresh client's *ESR? answers 128, which is power-on, and *OPC adds 1 to give 129; Preset sets
// both enable registers back to 0.
const RequiredCase RequiredCases[] = {
    {"ClearStatus", "*CLS;*ESR?", "*cls;*esr?", "0\n"},
    {"EventEnable", "*ESE 36;*ESE?", "*ese 36;*ese?", "36\n"},
    {"EventStatus", "*ESR?", "*esr?", "128\n"},
    {"Identity", "*IDN?", "*idn?", "The Timer QX-580 developers,QX-580,LPT1 132,1.0.0\n"},
    {"OperationComplete", "*OPC;*ESR?", "*opc;*esr?", "129\n"},
    {"OperationCompleteQuery", "*OPC?", "*opc?", "1\n"},
    {"Reset", "ROUT:ADDR 4;*RST;ADDR?", "ROUTE:ADDRESS 4;*RST;ADDRESS?", "132\n"},
    {"ServiceEnable", "*SRE 16;*SRE?", "*sre 16;*sre?", "16\n"},
    {"StatusByte", "*STB?", "*stb?", "0\n"},
    {"SelfTest", "*TST?", "*tst?", "0\n"},
    {"Wait", "*WAI", "*wai", ""},
    {"ErrorNextLeftOut", "SYST:ERR?", "SYSTEM:ERROR?", "0,\"No error\"\n"},
    {"ErrorNextGiven", "SYST:ERR:NEXT?", "SYSTEM:ERROR:NEXT?", "0,\"No error\"\n"},
    {"Version", "SYST:VERS?", "SYSTEM:VERSION?", "1999.0\n"},
    {"OperationEventLeftOut", "STAT:OPER?", "STATUS:OPERATION?", "0\n"},
    {"OperationEventGiven", "STAT:OPER:EVEN?", "STATUS:OPERATION:EVENT?", "0\n"},
    {"OperationCondition", "STAT:OPER:COND?", "STATUS:OPERATION:CONDITION?", "0\n"},
    {"OperationEnable", "STAT:OPER:ENAB 16;ENAB?", "STATUS:OPERATION:ENABLE 16;ENABLE?", "16\n"},
    {"QuestionableEventLeftOut", "STAT:QUES?", "STATUS:QUESTIONABLE?", "0\n"},
    {"QuestionableEventGiven", "STAT:QUES:EVEN?", "STATUS:QUESTIONABLE:EVENT?", "0\n"},
    {"QuestionableCondition", "STAT:QUES:COND?", "STATUS:QUESTIONABLE:CONDITION?", "0\n"},
    {"QuestionableEnable", "STAT:QUES:ENAB 512;ENAB?", "STATUS:QUESTIONABLE:ENABLE 512;ENABLE?", "512\n"},
    {"Preset", "STAT:OPER:ENAB 16;:STAT:QUES:ENAB 512;:STAT:PRES;OPER:ENAB?;:STAT:QUES:ENAB?",
     "STATUS:OPERATION:ENABLE 16;:STATUS:QUESTIONABLE:ENABLE 512;:STATUS:PRESET;OPERATION:ENABLE?;"
     ":STATUS:QUESTIONABLE:ENABLE?",
     "0;0\n"},
    // optional, and answered as a counter user expects
    {"Options", "*OPT?", "*opt?", "0\n"},
    {"TriggerIgnored", "*TRG", "*trg", "", ScpiError::TriggerIgnored},
    // and what is none of them answers nothing
    {"UnknownStatusNode", "STAT:OPER:FOO?", "STATUS:OPERATION:FOO?", "", ScpiError::UndefinedHeader},
    {"UnknownCommon", "*FOO?", "*foo?", "", ScpiError::UndefinedHeader},
    {"EventHasNoCommand", "STAT:OPER:EVEN", "STATUS:OPERATION:EVENT", "", ScpiError::UndefinedHeader},
};

// Each instance is named after its row.
INSTANTIATE_TEST_SUITE_P(Required, RequiredCommandTest, ::testing::ValuesIn(RequiredCases),
                         [](const auto& info) { return info.param.name; });

TEST_F(InstrumentClientTest, PortStatusIsTheDriversLine)
{
    EXPECT_EQ(ask(client, "ROUT:PORT:STAT?"), "\"Simulated printer ports\"\n");
}

} // namespace

namespace {

// Every header of the tree has its entry in qx580ctl(1): a line ".B HEADER", or ".BI "HEADER " ARG...".
TEST_F(InstrumentClientTest, ManualNamesEveryHeader)
{
    // QX_MANUAL_PAGE gives the manual page's path; a file that fails to open stops the test before
    // it can pass with no entries.
    std::ifstream file(QX_MANUAL_PAGE);
    ASSERT_TRUE(file) << QX_MANUAL_PAGE;
    std::set<std::string> entries;
    for (std::string line; std::getline(file, line);) {
        std::smatch entry;
        // Group 1 is the first word after .B or .BI, with spaces and quotes left out, so `.BI
        // "ROUT:PORT " name` yields ROUT:PORT.
        if (std::regex_match(line, entry, std::regex(R"(\.BI? "?([^ "]+)( .*)?)")))
            entries.insert(entry[1]);
    }
    // The tree's listing gives one header per line, and each must match an entry exactly.
    std::istringstream listing(client.tree().listing());
    int headers = 0;
    for (std::string header; std::getline(listing, header); ++headers)
        EXPECT_TRUE(entries.count(header)) << header << " has no entry in " << QX_MANUAL_PAGE;
    // This checks that the listing held headers at all, so a short or empty listing cannot pass
    // without checking anything.
    EXPECT_GT(headers, 15);
}

} // namespace

namespace {

// A bench whose crystal runs 50 ppm fast against the PC's clocks, which are the stepped clock itself.
class RateWatchTest : public ::testing::Test {
protected:
    RateWatchTest()
    {
        // The bench is replaced through SimDriver before the driver opens, so the driver and the
        // demo wiring both use the 50 ppm crystal.
        SimDriver::replaceBench(std::make_unique<SimBench>(crystal));
        SimDriver::bench().wireDemo();
        driver.OpenDriver();
    }
    std::string ask(const std::string& message) { return client.message(message); }
    void runFor(std::chrono::nanoseconds span) { runDueFor(client, clock, span); }
    // CALC:RATE? as numbers: ppm, its uncertainty, readings, span.
    std::vector<double> rate()
    {
        std::vector<double> fields;
        std::istringstream answer(ask("CALC:RATE?"));
        // CALC:RATE? answers four comma-separated fields; the line end is accepted by std::stod
        // when it parses the last field.
        for (std::string field; std::getline(answer, field, ',');)
            fields.push_back(std::stod(field));
        return fields;
    }

    SteppedClock clock;
    CrystalClock crystal{clock, 50};
    TVicPort driver;
    InstrumentSetup setup = setupOn(driver, clock);
    InstrumentClient client{setup};
};

TEST_F(RateWatchTest, WatchGivesTheCrystalsRate)
{
    EXPECT_FALSE(client.due());
    // The watch starts off, with a reading interval of 0.1 s.
    EXPECT_EQ(ask("CALC:RATE:STAT?;INT?"), "0;1.000000000E-01\n");
    ask("CALC:RATE:STAT ON");
    // Turning the watch on makes the first reading due at the current time.
    EXPECT_EQ(client.due(), clock.sinceOrigin()); // the first reading at once
    runFor(60s);
    const auto figures = rate();
    ASSERT_EQ(figures.size(), 4u);
    // The crystal runs 50 ppm fast, so the rate comes out within 0.5 of 50.
    EXPECT_NEAR(figures[0], 50.0, 0.5);
    EXPECT_LT(figures[1], 0.5);
    // 60 s at 100 ms gives 600 intervals, plus the reading at the start, for 601.
    EXPECT_EQ(figures[2], 601); // every 100 ms for 60 s, and the first
    EXPECT_NEAR(figures[3], 60.0, 0.001);
}

TEST_F(RateWatchTest, ResetOfTheModuleBeginsASegmentAndLeavesTheRate)
{
    // Readings every 50 ms; the TOT:CLE halfway through zeroes the count, and the rate must not
    // take that drop for drift.
    ask("CALC:RATE:INT 50 MS;STAT ON");
    runFor(30s);
    ask("TOT:CLE");
    runFor(30s);
    const auto figures = rate();
    EXPECT_NEAR(figures[0], 50.0, 0.5);
    // The span adds the two 30 s segments, and the clear between them has no length, so it is
    // still about 60 s.
    EXPECT_NEAR(figures[3], 60.0, 0.1); // both segments, without the step between them
}

TEST_F(RateWatchTest, TooFewReadingsGiveNoRateAndStopKeepsTheFigures)
{
    // With no readings, the rate and its uncertainty are NaN, the count is 0 and the span is 0.
    EXPECT_EQ(ask("CALC:RATE?"), "9.91E37,9.91E37,0,0.000000000E+00\n");
    ask("CALC:RATE:STAT ON");
    runFor(150ms);
    // After 150 ms there are readings at 0 and 100 ms only, which is still too few for a rate.
    EXPECT_EQ(ask("CALC:RATE?").substr(0, 16), "9.91E37,9.91E37,"); // two readings
    runFor(10s);
    ask("CALC:RATE:STAT OFF");
    EXPECT_FALSE(client.due());
    // Once stopped, nothing is due and the figures stay frozen for the 10 s that follow.
    const std::string stopped = ask("CALC:RATE?");
    runFor(10s);
    EXPECT_EQ(ask("CALC:RATE?"), stopped);
    // *RST clears the figures and leaves the watch off.
    EXPECT_EQ(ask("*RST;:CALC:RATE?;RATE:STAT?"), "9.91E37,9.91E37,0,0.000000000E+00;0\n");
}

// MEASure:FREQuency? and MEASure:TOTalize:TIMed? on the 50 ppm bench, their gates' ends met as the
// server meets them: the clock stepped to the client's due time and its work run.
class GateTest : public RateWatchTest {
protected:
    std::string gateEnd()
    {
        // The clock steps exactly to the due time, and runDue returns the answers held until then.
        clock.advance(std::chrono::duration_cast<std::chrono::system_clock::duration>(*client.due() - clock.sinceOrigin()));
        return client.runDue();
    }
};

TEST_F(GateTest, FrequencyOverTheDefaultGateIsTheCrystalsWithinOnePpm)
{
    clock.advance(1234567us);
    const auto opened = clock.sinceOrigin();
    // The whole message is held until the gate closes, so nothing is answered now.
    EXPECT_EQ(ask("MEAS:FREQ?;:STAT:OPER:COND?"), "") << "held until the gate's end";
    EXPECT_TRUE(client.holding());
    EXPECT_EQ(client.due(), opened + 1s);
    const std::string answer = gateEnd();
    // The default gate is 1 s, and 100000 ticks a second at +50 ppm gives 100005 Hz, so one ppm of
    // it is the tolerance.
    EXPECT_NEAR(std::stod(answer), 100005.0, 100005.0 * 1e-6) << answer;
    // STAT:OPER:COND? in the held message was answered when the gate was opened, so it shows 16
    // for measuring.
    EXPECT_TRUE(answer.ends_with(";16\n")) << "measuring while the gate runs: " << answer;
    EXPECT_FALSE(client.holding());
    EXPECT_FALSE(client.due());
    EXPECT_EQ(ask("STAT:OPER:COND?;:SYST:ERR?"), "0;0,\"No error\"\n");
}

struct GateCase {
    const char* name;
    const char* query;
    std::chrono::nanoseconds gate;
    bool frequency;
};

class GateFormTest : public GateTest, public ::testing::WithParamInterface<GateCase> {};

// Counts over the gate are whole ticks, so a gate of a fraction of a second is within a tick of the
// crystal's, and the frequency within a tick over the gate.
TEST_P(GateFormTest, CountsTheCrystalOverItsGate)
{
    const GateCase& row = GetParam();
    // An odd starting offset keeps the gate from opening on a whole second.
    clock.advance(777777us);
    const auto opened = clock.sinceOrigin();
    EXPECT_EQ(ask(row.query), "");
    ASSERT_TRUE(client.holding());
    EXPECT_EQ(client.due(), opened + row.gate);
    const double seconds = std::chrono::duration<double>(row.gate).count();
    const double value = std::stod(gateEnd());
    // Whole ticks mean a frequency can be off by one tick over the gate and a count by one tick;
    // for example a 200 ms gate allows 5 Hz, and a 0.5 s timed count is 50002.5 ± 1.
    if (row.frequency)
        EXPECT_NEAR(value, 100005.0, 1.0 / seconds);
    else
        EXPECT_NEAR(value, 100005.0 * seconds, 1.0);
}

// Gates are given by a default, a number of seconds, a unit, MAX (10 s), DEF (1 s) or MIN (1 ms).
INSTANTIATE_TEST_SUITE_P(Gates, GateFormTest,
                         ::testing::Values(GateCase{"FrequencyLong", "MEASure:FREQuency?", 1s, true},
                                           GateCase{"FrequencyOfAGate", "MEAS:FREQ? 2.5", 2500ms, true},
                                           GateCase{"FrequencyInMilliseconds", "meas:freq? 200 ms", 200ms, true},
                                           GateCase{"FrequencyLongestGate", "MEAS:FREQ? MAX", 10s, true},
                                           GateCase{"FrequencyDefaultGate", "MEAS:FREQ? DEF", 1s, true},
                                           GateCase{"TimedShort", "MEAS:TOT:TIM?", 1s, false},
                                           GateCase{"TimedLong", "MEASURE:TOTALIZE:TIMED? 0.5 S", 500ms, false},
                                           GateCase{"TimedShortestGate", "MEAS:TOT:TIM? MIN", 1ms, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedGateCase {
    const char* name;
    const char* message;
    const char* answer;
};

class RefusedGateTest : public GateTest, public ::testing::WithParamInterface<RefusedGateCase> {};

TEST_P(RefusedGateTest, AnswersAtOnceWithoutAGate)
{
    // A refused gate is answered in the same message and leaves nothing held or due.
    EXPECT_EQ(ask(GetParam().message), GetParam().answer);
    EXPECT_FALSE(client.holding());
    EXPECT_FALSE(client.due());
}

// 11 s is longer than the 10 s limit and 0 is shorter than the shortest gate; a missing module is
// reported at once, and for a timed count it never sets the operation condition.
INSTANTIATE_TEST_SUITE_P(
    Gates, RefusedGateTest,
    ::testing::Values(
        RefusedGateCase{"BeyondTheLongest", "MEAS:FREQ? 11;:SYST:ERR?", "-222,\"Data out of range;MEAS:FREQ?\"\n"},
        RefusedGateCase{"Zero", "MEAS:TOT:TIM? 0;:SYST:ERR?", "-222,\"Data out of range;MEAS:TOT:TIM?\"\n"},
        RefusedGateCase{"TwoParameters", "MEAS:FREQ? 1,2;:SYST:ERR?", "-108,\"Parameter not allowed;MEAS:FREQ?\"\n"},
        RefusedGateCase{"NoModule", "ROUT:ADDR 40;:MEAS:FREQ?;:SYST:ERR?",
                        "9.91E37;-241,\"Hardware missing;no module answers at address 40 on LPT1\"\n"},
        RefusedGateCase{"NoModuleTimed", "ROUT:ADDR 40;:MEAS:TOT:TIM? 2;:STAT:OPER:COND?", "9.91E37;0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GateTest, AnswersOfItsMessageKeepTheirOrderAndASecondGateIsRefused)
{
    const std::string identity = ask("*IDN?");
    // Once one gate is open, every answer of the message waits for it, including *IDN?, which came
    // first.
    EXPECT_EQ(ask("*IDN?;:MEAS:TOT:TIM? 200 MS;:MEAS:FREQ?;*OPC?"), "");
    EXPECT_EQ(client.due(), clock.sinceOrigin() + 200ms);
    // The identity goes in without its line end, then the timed count for 200 ms (100005 × 0.2 =
    // 20001), then *OPC?'s 1; the refused second gate adds no answer.
    EXPECT_EQ(gateEnd(), identity.substr(0, identity.size() - 1) + ";20001;1\n");
    EXPECT_EQ(ask("SYST:ERR?"), "-221,\"Settings conflict;one gate a message\"\n");
}

TEST_F(GateTest, CountWrappingWithinTheGateIsCountedOn)
{
    // the 32-bit count wraps after 2^32 ticks of the crystal: open the gate half a second before
    const auto wrap = std::chrono::duration<double>(4294967296.0 / 100005.0);
    clock.advance(std::chrono::duration_cast<std::chrono::system_clock::duration>(wrap - 500ms));
    const auto before = std::stoul(ask("READ?"));
    EXPECT_EQ(ask("MEAS:TOT:TIM?"), "");
    const std::string counts = gateEnd();
    EXPECT_LT(std::stoul(ask("READ?")), before) << "the count wrapped within the gate";
    // The timed count still comes out at about 100005 even though the raw count fell across the
    // wrap.
    EXPECT_NEAR(std::stod(counts), 100005.0, 1.0);
}

TEST_F(GateTest, PortGoneAtTheGatesEndGivesNaNAndItsError)
{
    EXPECT_EQ(ask("MEAS:FREQ?"), "");
    // Replacing the bench while the gate is open means the read at the gate's end finds no port.
    SimDriver::replaceBench(std::make_unique<SimBench>(crystal)); // a bench without ports or modules
    EXPECT_EQ(gateEnd(), "9.91E37\n");
    EXPECT_EQ(ask("SYST:ERR?").substr(0, 5), "-240,");
}

TEST_F(RateWatchTest, IntervalTakesTimesInRange)
{
    EXPECT_EQ(ask("CALC:RATE:INT 10 MS;INT?"), "1.000000000E-02\n");
    // MAX is 21474 s, and 5 ms is below the 10 ms shortest interval, so it is refused with -222.
    EXPECT_EQ(ask("CALC:RATE:INT MAX;INT?"), "2.147400000E+04\n");
    ask("CALC:RATE:INT 5 MS");
    EXPECT_EQ(ask("SYST:ERR?"), "-222,\"Data out of range;CALC:RATE:INT\"\n");
}

} // namespace

namespace {

// The reading memory of one client on the demo bench, filled on the stepped clock as the server fills it.
class MemoryClientTest : public InstrumentClientTest {
protected:
    void runFor(std::chrono::nanoseconds span) { runDueFor(client, clock, span); }
    // A block's doubles, most significant byte first; fails the test where `answer` is not one whole
    // definite-length block and its line end.
    static std::vector<double> blockValues(const std::string& answer)
    {
        std::vector<double> values;
        // A definite-length block is "#", one digit giving how many length digits follow, the
        // length, then the bytes; for "#3160" there are 3 digits, 160 bytes and 20 doubles.
        const std::size_t digits = answer.size() > 2 && answer[0] == '#' ? std::size_t(answer[1] - '0') : 0;
        EXPECT_GT(digits, 0u) << answer.substr(0, 20);
        // Without a well-formed header, the empty vector goes back after the failure is recorded,
        // and the length is never parsed.
        if (digits == 0 || answer.size() < 2 + digits)
            return values;
        const std::size_t length = std::stoul(answer.substr(2, digits));
        EXPECT_EQ(answer.size(), 2 + digits + length + 1) << "a block and one line end";
        EXPECT_EQ(answer.back(), '\n');
        EXPECT_EQ(length % 8, 0u);
        // Both bounds stop at the shorter of the declared length and the real answer, so a wrong
        // length cannot read past the string.
        for (std::size_t at = 2 + digits; at + 8 <= 2 + digits + length && at + 8 <= answer.size(); at += 8) {
            std::uint64_t bits = 0;
            for (std::size_t i = 0; i < 8; ++i)
                bits = bits << 8 | static_cast<unsigned char>(answer[at + i]);
            values.push_back(std::bit_cast<double>(bits));
        }
        return values;
    }
    static std::vector<double> asciiValues(const std::string& answer)
    {
        std::vector<double> values;
        std::istringstream fields(answer);
        for (std::string field; std::getline(fields, field, ',');)
            values.push_back(std::stod(field));
        return values;
    }
};

// A thousand readings at 10 ms: taken on their grid whatever else the client asks meanwhile, the
// same as a block as in ASCII, each with its PC time.
TEST_F(MemoryClientTest, ThousandReadingsAtTenMillisecondsDrainAsABlockEqualToTheirAsciiForm)
{
    // The first reading is taken at once, so one point is in memory right after INIT.
    EXPECT_EQ(ask(client, "SAMP:COUN 1000;TIM 10 MS;:INIT;:DATA:POIN?"), "1\n"); // the first at once
    EXPECT_TRUE(client.filling());
    EXPECT_EQ(ask(client, "STAT:OPER:COND?"), "16\n") << "measuring while the memory fills";
    runFor(5s);
    // Readings at 0 ms and every 10 ms up to 5 s make 501.
    EXPECT_EQ(ask(client, "DATA:POIN?"), "501\n");
    runFor(5s);
    // The thousandth reading falls at 9.99 s, so the run is over after the second 5 s and nothing
    // more is due.
    EXPECT_FALSE(client.filling());
    EXPECT_EQ(ask(client, "STAT:OPER:COND?;EVEN?"), "0;16\n") << "the run's end leaves its event";
    EXPECT_FALSE(client.due());
    const std::vector<double> ascii = asciiValues(ask(client, "FETC?"));
    const std::vector<double> times = asciiValues(ask(client, "FETC:TIME?"));
    ASSERT_EQ(ascii.size(), 1000u);
    ASSERT_EQ(times.size(), 1000u);
    for (std::size_t i = 1; i < ascii.size(); ++i) {
        // The demo bench counts 100000 a second, so each 10 ms step adds exactly 1000.
        EXPECT_EQ(ascii[i] - ascii[i - 1], 1000) << "reading " << i; // 10 ms of 100 000 counts a second
        EXPECT_NEAR(times[i] - times[i - 1], 0.010, 1e-6) << "reading " << i;
    }
    // "#48000" is 4 length digits and 8000 bytes, that is 1000 doubles; R? drains, so no points
    // are left.
    EXPECT_EQ(ask(client, "FORM REAL,64;:R?").substr(0, 6), "#48000");
    EXPECT_EQ(ask(client, "DATA:POIN?"), "0\n");
    EXPECT_EQ(ask(client, "SYST:ERR?"), "0,\"No error\"\n");
}

TEST_F(MemoryClientTest, BlockValuesAreTheAsciiValuesInEitherByteOrder)
{
    ask(client, "SAMP:COUN 20;TIM 10 MS;:INIT");
    runFor(1s);
    const std::vector<double> ascii = asciiValues(ask(client, "FETC?"));
    const std::vector<double> times = asciiValues(ask(client, "FETC:TIME?"));
    ASSERT_EQ(ascii.size(), 20u);
    // FETC? and FETC:TIME? leave the memory as it is, so the times can be read again as a block
    // and compared.
    EXPECT_EQ(blockValues(ask(client, "FORM REAL;:FETC:TIME?")), times);
    std::string swapped = ask(client, "FORM:BORD SWAP;:FETC?");
    ASSERT_EQ(swapped.substr(0, 5), "#3160");
    // Reversing each 8-byte group turns swapped order back to normal, so blockValues can read it.
    for (std::size_t at = 5; at + 8 <= swapped.size(); at += 8)
        std::reverse(swapped.begin() + static_cast<std::ptrdiff_t>(at), swapped.begin() + static_cast<std::ptrdiff_t>(at + 8));
    EXPECT_EQ(blockValues(swapped), ascii);
    EXPECT_EQ(blockValues(ask(client, "FORM:BORD NORM;:R?")), ascii);
    // The memory was drained by the R? before, so the block is "#10": one length digit giving a
    // length of zero.
    EXPECT_EQ(ask(client, "R?"), "#10\n"); // an empty block
}

TEST_F(MemoryClientTest, DrainingTakesTheOldestAndLeavesTheRest)
{
    ask(client, "SAMP:COUN 10;TIM 10 MS;:INIT");
    runFor(1s);
    const std::vector<double> all = asciiValues(ask(client, "FETC?"));
    ASSERT_EQ(all.size(), 10u);
    // R? and DATA:REM? take the oldest readings first and remove them from memory.
    EXPECT_EQ(asciiValues(ask(client, "R? 3")), std::vector<double>(all.begin(), all.begin() + 3));
    EXPECT_EQ(asciiValues(ask(client, "DATA:REM? 2")), std::vector<double>(all.begin() + 3, all.begin() + 5));
    EXPECT_EQ(ask(client, "DATA:POIN?"), "5\n");
    // more than there are: nothing taken, and the error says how many there are
    EXPECT_EQ(ask(client, "DATA:REM? 6"), "");
    EXPECT_EQ(ask(client, "SYST:ERR?"), "-222,\"Data out of range;only 5 readings in memory\"\n");
    EXPECT_EQ(asciiValues(ask(client, "R?")), std::vector<double>(all.begin() + 5, all.end()));
    // An empty memory gives R? an empty answer field and no error.
    EXPECT_EQ(ask(client, "R?;:DATA:POIN?"), ";0\n"); // nothing left
    EXPECT_EQ(ask(client, "FETC?;:SYST:ERR?"), "9.91E37;-230,\"Data corrupt or stale;no readings in memory\"\n");
    // The empty FETC:TIME? in REAL format is still one block, holding a single NaN double.
    EXPECT_EQ(blockValues(ask(client, "FORM REAL;:FETC:TIME?")), std::vector<double>{9.91E37}); // a block still
}

// One message's answers hold at most one answer's readings, however often it asks: a line of FETCh? then
// costs no more than one, and a drain refused for it takes nothing from the memory.
TEST_F(MemoryClientTest, OneMessagesAnswersHoldAtMostOneAnswersReadings)
{
    // Two fetches of `half` readings need 2 × half, which is more than ReadingsPerAnswer; if that
    // limit were 10, half would be 6 and two fetches 12.
    const std::size_t half = InstrumentClient::ReadingsPerAnswer / 2 + 1;
    ask(client, "SAMP:COUN " + std::to_string(half) + ";TIM 10 MS;:INIT");
    runFor(std::chrono::milliseconds(10) * half);
    ASSERT_EQ(ask(client, "DATA:POIN?"), std::to_string(half) + "\n");
    const std::string twice = ask(client, "FETC?;FETC?");
    // The second FETC? would push the answers past the limit, so it answers NaN.
    EXPECT_TRUE(twice.ends_with(";9.91E37\n")) << twice.substr(twice.size() - 40);
    EXPECT_EQ(asciiValues(twice.substr(0, twice.find(';'))).size(), half);
    const std::string tooMuch =
        "-223,\"Too much data;more than " + std::to_string(InstrumentClient::ReadingsPerAnswer) +
        " readings in the answers of one message\"\n";
    EXPECT_EQ(ask(client, "SYST:ERR?"), tooMuch);
    // a drain refused for the message's answers takes nothing
    ask(client, "FETC?;:R?");
    // The refused R? queues the same error and leaves all `half` readings in memory.
    EXPECT_EQ(ask(client, "SYST:ERR?;:DATA:POIN?"), tooMuch.substr(0, tooMuch.size() - 1) + ";" + std::to_string(half) + "\n");
    // two drains that fit one answer together take everything
    const std::string drained = ask(client, "R? 1000;:R?");
    const std::size_t split = drained.find(';');
    EXPECT_EQ(asciiValues(drained.substr(0, split)).size(), 1000u);
    EXPECT_EQ(asciiValues(drained.substr(split + 1)).size(), half - 1000);
    EXPECT_EQ(ask(client, "SYST:ERR?;:DATA:POIN?"), "0,\"No error\";0\n");
}

TEST_F(MemoryClientTest, InitiateStartsTheModuleAndANewRunAbortStopsBoth)
{
    ask(client, "ABOR");
    const std::uint32_t stopped = countAt("LPT1", 132);
    ask(client, "SAMP:COUN 100;TIM 10 MS;:INIT");
    clock.advance(10ms);
    EXPECT_GT(countAt("LPT1", 132), stopped); // INITiate is the module's Start, as before
    runFor(200ms);
    // INIT, 10 ms, then 200 ms make 210 ms, with readings at 0, 10 … 210 ms, which is 22.
    EXPECT_EQ(ask(client, "DATA:POIN?"), "22\n"); // at 0 ms and every 10 ms to 210 ms
    ask(client, "INIT"); // a new run forgets the last one's readings
    // A new INIT clears the old readings and takes its first reading at once.
    EXPECT_EQ(ask(client, "DATA:POIN?"), "1\n");
    runFor(50ms);
    ask(client, "ABOR");
    EXPECT_FALSE(client.filling());
    EXPECT_FALSE(client.due());
    // Readings at 0 through 50 ms make 6; ABOR stops the run but keeps its readings in memory.
    EXPECT_EQ(ask(client, "DATA:POIN?"), "6\n"); // kept
    runFor(1s);
    EXPECT_EQ(ask(client, "DATA:POIN?"), "6\n");
    // *RST clears the memory and sets back count 1, timer 0.1 s and ASCII form.
    EXPECT_EQ(ask(client, "*RST;:DATA:POIN?;:SAMP:COUN?;TIM?;:FORM?"), "0;1;1.000000000E-01;ASC\n");
}

TEST_F(MemoryClientTest, MemoryRunsBesideTheClockRateWatch)
{
    // Fifty readings at 20 ms end at 980 ms, within the 2 s, while the watch keeps its own 100 ms
    // grid.
    ask(client, "CALC:RATE:INT 100 MS;STAT ON;:SAMP:COUN 50;TIM 20 MS;:INIT");
    runFor(2s);
    EXPECT_EQ(ask(client, "DATA:POIN?"), "50\n");
    // Readings every 100 ms from 0 to 2000 ms make 21.
    EXPECT_EQ(asciiValues(ask(client, "CALC:RATE?"))[2], 21); // every 100 ms for 2 s, and the first
}

TEST_F(MemoryClientTest, ReadingThatCannotBeHadIsNotANumberAtItsTime)
{
    // No module answers at address 8, so each reading is stored as NaN at its time.
    ask(client, "ROUT:ADDR 8;:SAMP:COUN 3;TIM 10 MS;:INIT");
    runFor(100ms);
    EXPECT_EQ(ask(client, "FETC?"), "9.91E37,9.91E37,9.91E37\n");
    const std::vector<double> nan = blockValues(ask(client, "FORM REAL;:FETC?"));
    EXPECT_EQ(nan, std::vector<double>(3, 9.91E37));
    EXPECT_EQ(ask(client, "SYST:ERR?").substr(0, 5), "-241,");
}

struct MemorySettingCase {
    const char* name;
    const char* message;
    const char* answer;
};

class MemorySettingTest : public InstrumentClientTest, public ::testing::WithParamInterface<MemorySettingCase> {};

TEST_P(MemorySettingTest, SettingsAnswerAsSet)
{
    EXPECT_EQ(ask(client, GetParam().message), GetParam().answer);
}

// Among these, 1e6 is taken as a whole count, 0.25 is taken as seconds, 100001 readings for R? is
// more than one answer may hold, and DATA:REM? must have a count.
INSTANTIATE_TEST_SUITE_P(
    Memory, MemorySettingTest,
    ::testing::Values(
        MemorySettingCase{"defaults", "SAMP:COUN?;TIM?;:FORM?;:FORM:BORD?", "1;1.000000000E-01;ASC;NORM\n"},
        MemorySettingCase{"real", "FORM:DATA REAL;DATA?", "REAL,64\n"},
        MemorySettingCase{"real_64_long_forms", "FORMAT:DATA REAL,64;:FORMAT?", "REAL,64\n"},
        MemorySettingCase{"ascii_again", "FORM REAL;:FORM ASCII;:FORM?", "ASC\n"},
        MemorySettingCase{"real_32_refused", "FORM REAL,32;:FORM?;:SYST:ERR?", "ASC;-222,\"Data out of range;FORM\"\n"},
        MemorySettingCase{"ascii_takes_no_length", "FORM ASC,9;:SYST:ERR?", "-108,\"Parameter not allowed;ASCii takes no length\"\n"},
        MemorySettingCase{"unknown_form", "FORM INT;:SYST:ERR?", "-224,\"Illegal parameter value;INT\"\n"},
        MemorySettingCase{"swapped", "FORM:BORD SWAPPED;BORD?", "SWAP\n"},
        MemorySettingCase{"count_and_timer", "SAMP:COUN 1e6;TIM 0.25;COUN?;TIM?", "1000000;2.500000000E-01\n"},
        MemorySettingCase{"count_below_one", "SAMP:COUN 0;:SYST:ERR?", "-222,\"Data out of range;SAMP:COUN\"\n"},
        MemorySettingCase{"timer_below_the_shortest", "SAMP:TIM 5 MS;:SYST:ERR?", "-222,\"Data out of range;SAMP:TIM\"\n"},
        MemorySettingCase{"r_beyond_one_answer", "R? 100001;:SYST:ERR?", "-222,\"Data out of range;R?\"\n"},
        MemorySettingCase{"remove_needs_a_count", "DATA:REM?;:SYST:ERR?", "-109,\"Missing parameter;DATA:REM?\"\n"}),
    [](const ::testing::TestParamInfo<MemorySettingCase>& info) { return std::string(info.param.name); });

} // namespace
