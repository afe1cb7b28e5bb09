// The built qx580ctl-sim as a user runs it: Ctrl+C and SIGTERM during watch, and plot without a display.
#include <gtest/gtest.h>

#include <QImage>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "TempDir.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Starts the program with standard output and error into files; returns its process id.
pid_t start(const std::vector<std::string>& arguments, const std::string& out, const std::string& err)
{
    std::vector<char*> argv;
    const std::string program = QX580CTL_SIM;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return failed ? -1 : pid;
}

int exitStatus(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int runToEnd(const std::vector<std::string>& arguments, const TempDir& dir)
{
    return exitStatus(start(arguments, dir.file("out"), dir.file("err")));
}

long lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsWatchWithEveryRowWrittenAndTheSummary)
{
    TempDir dir;
    setenv("QX580_SIM_BENCH", "private", 1);
    const std::string log = dir.file("log.csv");
    const pid_t pid = start({"watch", "--interval", "10ms", "--csv", log}, dir.file("out"), dir.file("err"));
    ASSERT_GT(pid, 0);
    // polls the file until watch has written a few rows, for at most a minute on a loaded machine
    for (int i = 0; i < 6000 && lines(readFile(log)) < 6; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(lines(readFile(log)), 6) << readFile(dir.file("err"));
    kill(pid, GetParam());
    EXPECT_EQ(exitStatus(pid), 0) << readFile(dir.file("err"));

    const std::string record = readFile(log);
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.back(), '\n') << "the last row is whole";
    const std::string summary = readFile(dir.file("out"));
    EXPECT_NE(summary.find("module clock "), std::string::npos) << summary;
    EXPECT_NE(summary.find(std::to_string(lines(record) - 1) + " readings, "), std::string::npos)
        << "every reading has its row: " << summary << "\n" << record;
}

INSTANTIATE_TEST_SUITE_P(IntAndTerm, StopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "ctrl_c" : "sigterm"; });

// The simulated crystal from the option and from the environment, as qx580-sim takes it too, on a bench
// that the first run makes. A module half again as fast stands far beyond any scheduling noise of a
// second's watch.
TEST(SimulatedCrystal, RunsAsFastAsItsOptionOrVariableSays)
{
    TempDir dir;
    setenv("QX580_SIM_BENCH", dir.file("bench").c_str(), 1);
    EXPECT_EQ(runToEnd({"watch", "--sim-ppm", "500000", "--duration", "1s", "--csv", dir.file("log.csv")}, dir), 0);
    const std::string summary = readFile(dir.file("out"));
    const auto at = summary.find("module clock +");
    ASSERT_NE(at, std::string::npos) << summary;
    EXPECT_NEAR(std::stod(summary.substr(at + 14)), 500000, 100000) << summary;

    setenv("QX580_SIM_PPM", "fast", 1);
    EXPECT_EQ(runToEnd({"read"}, dir), 0);
    unsetenv("QX580_SIM_PPM");
    EXPECT_EQ(readFile(dir.file("err")),
              "qx580 simulated driver: QX580_SIM_PPM=fast is not a rate error in ppm; it is not taken\n");
}

// A minute at 10 readings a second, the module 50 ppm fast, the PC clock a second back after 30 s.
std::string recordFixture()
{
    std::string csv = "utc,count,ticks,module_s,pc_s,offset_ms,note\n";
    for (int i = 0; i <= 600; ++i) {
        const double pc = i * 0.1 - (i >= 300 ? 1.5 : 0.0);
        const auto ticks = static_cast<std::uint64_t>(i * 10'000 * (1 + 50e-6));
        const double offsetMs = (ticks / 1e5 - pc) * 1000;
        csv += "2026-12-16T00:00:00.000Z," + std::to_string(ticks) + "," + std::to_string(ticks) + "," +
               std::to_string(ticks / 1e5) + "," + std::to_string(pc) + "," + std::to_string(offsetMs) + "," +
               (i == 300 ? "PC clock jump of -1.500 s" : "") + "\n";
    }
    return csv + "2026-12-16T00:01:00.100Z,4294967295,,,60.1,,no module answers\n";
}

TEST(Plot, DrawsAPngOfTheAskedSizeWithoutADisplay)
{
    TempDir dir;
    writeFile(dir.file("log.csv"), recordFixture());
    unsetenv("DISPLAY");
    EXPECT_EQ(runToEnd({"plot", dir.file("log.csv"), dir.file("drift.png"), "--size", "640x400"}, dir), 0)
        << readFile(dir.file("err"));
    const QImage image(QString::fromStdString(dir.file("drift.png")));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 400));
    int coloured = 0; // the readings are blue and the fit red, on white
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            coloured += pixel.saturation() > 100;
        }
    EXPECT_GT(coloured, 500);
}

TEST(Plot, DrawsAnSvg)
{
    TempDir dir;
    writeFile(dir.file("log.csv"), recordFixture());
    EXPECT_EQ(runToEnd({"plot", dir.file("log.csv"), dir.file("drift.svg")}, dir), 0) << readFile(dir.file("err"));
    const std::string svg = readFile(dir.file("drift.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("+50.0 ppm"), std::string::npos) << "the figure in the title";
}

TEST(Plot, ErrorsEndInOneLine)
{
    TempDir dir;
    writeFile(dir.file("other.csv"), "a,b\n1,2\n");
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {{"plot", dir.file("missing.csv"), dir.file("x.png")}, "cannot read " + dir.file("missing.csv")},
        {{"plot", dir.file("other.csv"), dir.file("x.png")}, "is not a watch record"},
        {{"plot", dir.file("other.csv"), dir.file("x.svg")}, "is not a watch record"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runToEnd(c.arguments, dir), 1);
        const std::string err = readFile(dir.file("err"));
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(lines(err), 1) << err;
    }
    writeFile(dir.file("log.csv"), recordFixture());
    EXPECT_EQ(runToEnd({"plot", dir.file("log.csv"), dir.file("none/x.png")}, dir), 1);
    EXPECT_NE(readFile(dir.file("err")).find("cannot write " + dir.file("none/x.png")), std::string::npos);
}

} // namespace
