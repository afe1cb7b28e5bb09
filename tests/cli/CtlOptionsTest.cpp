// The command line: every option's rule and every wrong argument in one table, through the whole program.
#include <gtest/gtest.h>

#include "CtlFixture.h"

namespace {

struct ArgumentCase {
    std::vector<std::string> arguments;
    int status;
    // Text that standard output (status 0) or standard error (otherwise) must hold.
    std::string says;
};

class CtlArguments : public CtlFixture, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(CtlArguments, ExitStatusAndOneLine)
{
    bench().addModule(lpt1(), 132);
    bench().addModule(lpt2(), 0x20);
    const ArgumentCase& c = GetParam();
    EXPECT_EQ(run(c.arguments), c.status);
    const std::string text = c.status == 0 ? out.str() : err.str();
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    if (c.status == 2) {
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one line: " << text;
        EXPECT_TRUE(out.str().empty());
        EXPECT_TRUE(lpt1().record().empty() && lpt2().record().empty()) << "no port access after a wrong argument";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CtlArguments, ::testing::Values(
    ArgumentCase{{"--help"}, 0, "watch"},
    ArgumentCase{{"watch", "--help"}, 0, "--keep-going"},
    ArgumentCase{{"--version"}, 0, "qx580ctl 1.0.0"},
    ArgumentCase{{"read", "--address", "$20", "--port", "LPT2"}, 0, "count 0"},
    ArgumentCase{{"read", "--address", "  0x84"}, 0, "count 0"},
    ArgumentCase{{"read", "--address", "+132"}, 0, "module 0.00000 s"},
    ArgumentCase{{"watch", "--duration", "1s", "--interval", "10ms"}, 0, "101 readings"},
    ArgumentCase{{"watch", "--duration", "0.5", "--interval", "250ms"}, 0, "3 readings"},
    ArgumentCase{{}, 2, "subcommand is required"},
    ArgumentCase{{"bogus"}, 2, "unknown command: bogus"},
    ArgumentCase{{"read", "--bogus"}, 2, "--bogus"},
    ArgumentCase{{"read", "--port", "LPT3"}, 2, "LPT3"},
    ArgumentCase{{"read", "--port", "lpt1"}, 2, "lpt1"},
    ArgumentCase{{"read", "--address", "256"}, 2, "not a module address 0-255: 256"},
    ArgumentCase{{"read", "--address", "-1"}, 2, "not a module address 0-255: -1"},
    ArgumentCase{{"read", "--address", "12a"}, 2, "not a module address 0-255: 12a"},
    ArgumentCase{{"read", "--address", ""}, 2, "not a module address"},
    ArgumentCase{{"read", "--address"}, 2, "--address"},
    ArgumentCase{{"read", "--sim-ppm", "fast"}, 2, "not a rate error in ppm: fast"},
    ArgumentCase{{"watch", "--interval", "9ms"}, 2, "at least 10ms: 9ms"},
    ArgumentCase{{"watch", "--interval", "0"}, 2, "--interval: not a time"},
    ArgumentCase{{"watch", "--duration", "1 s"}, 2, "--duration: not a time"},
    ArgumentCase{{"watch", "--duration", "-5s"}, 2, "--duration: not a time"},
    ArgumentCase{{"watch", "--report", "1d"}, 2, "--report: not a time"},
    ArgumentCase{{"read", "--duration", "1s"}, 2, "--duration"},
    ArgumentCase{{"plot", "only-one.csv"}, 2, "OUT"},
    ArgumentCase{{"plot", "a.csv", "b.jpg"}, 2, "plot: the image must be a .png or .svg file: b.jpg"},
    ArgumentCase{{"plot", "a.csv", "b.png", "--size", "640"}, 2, "--size: not WIDTHxHEIGHT"},
    ArgumentCase{{"plot", "a.csv", "b.png", "--size", "50x50"}, 2, "--size: not WIDTHxHEIGHT"}));

} // namespace
