// The built qx580ctl-sim and qx580ctl as a user runs them: each copy in a folder of its own with its own
// settings file; Ctrl+C and SIGTERM during watch, outputs that fail, closed descriptors, and the plot.
#include <gtest/gtest.h>

#include <QImage>
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <poll.h>
#include <regex>
#include <thread>
#include <unistd.h>

#include "ChildProgram.h"
#include "TempDir.h"

namespace {

using namespace std::chrono_literals;

long lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A copy of a program with the plot program beside it, in a folder of its own, where it finds its own
// qx580.ini: the port and address of the bench's module at 132 on LPT1, unless a test writes another.
class ProgramCopy {
public:
    explicit ProgramCopy(const char* built = QX580CTL_SIM)
    {
        const std::filesystem::path from(built);
        program_ = dir.file(from.filename().string());
        std::filesystem::copy_file(from, program_);
        std::filesystem::copy_file(QX580CTL_PLOT, dir.file("qx580ctl-plot"));
        writeFile(dir.file("qx580.ini"), "[Setup]\nPort=LPT1\nAddress=132\n");
    }

    // Starts it with standard output and error into the files out and err, on the simulated bench of the
    // copy's own beside it, after `prepare` ran in the child (closing descriptors, setting limits);
    // returns its process id.
    pid_t start(const std::vector<std::string>& arguments, const std::function<void()>& prepare = {}) const
    {
        std::vector<char*> argv{const_cast<char*>(program_.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(::open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            ::dup2(::open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            ::setenv("QX580_SIM_BENCH", dir.file("bench").c_str(), 1);
            if (prepare)
                prepare();
            ::execv(program_.c_str(), argv.data());
            ::_exit(127);
        }
        return pid;
    }

    int run(const std::vector<std::string>& arguments, const std::function<void()>& prepare = {}) const
    {
        return exitStatus(start(arguments, prepare));
    }

    static int exitStatus(pid_t pid)
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string out() const { return readFile(dir.file("out")); }
    std::string err() const { return readFile(dir.file("err")); }

    TempDir dir;

private:
    std::string program_;
};

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsWatchWithEveryRowWrittenAndTheSummary)
{
    const ProgramCopy ctl;
    const std::string log = ctl.dir.file("log.csv");
    const pid_t pid = ctl.start({"watch", "--interval", "10ms", "--csv", log});
    ASSERT_GT(pid, 0);
    // polls the file until watch has written a few rows, for at most a minute on a loaded machine
    for (int i = 0; i < 6000 && lines(readFile(log)) < 6; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(lines(readFile(log)), 6) << ctl.err();
    kill(pid, GetParam());
    EXPECT_EQ(ProgramCopy::exitStatus(pid), 0) << ctl.err();

    const std::string record = readFile(log);
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.back(), '\n') << "the last row is whole";
    const std::string summary = ctl.out();
    EXPECT_EQ(summary.rfind("module clock ", 0), 0u) << "the summary on a line of its own: " << summary;
    EXPECT_NE(summary.find(std::to_string(lines(record) - 1) + " readings, "), std::string::npos)
        << "every reading has its row: " << summary << "\n" << record;
}

INSTANTIATE_TEST_SUITE_P(IntAndTerm, StopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "ctrl_c" : "sigterm"; });

// The simulated crystal from the option and from the environment, as qx580-sim takes it too, on the
// copy's bench, which the first run makes. A module 0.5 % fast stands far beyond any scheduling noise
// of a second's watch.
TEST(SimulatedCrystal, RunsAsFastAsItsOptionOrVariableSays)
{
    const ProgramCopy ctl;
    EXPECT_EQ(ctl.run({"watch", "--sim-ppm", "5000", "--duration", "1s", "--csv", ctl.dir.file("log.csv")}), 0);
    const std::string summary = ctl.out();
    const auto at = summary.find("module clock +");
    ASSERT_NE(at, std::string::npos) << summary;
    EXPECT_NEAR(std::stod(summary.substr(at + 14)), 5000, 500) << summary;

    EXPECT_EQ(ctl.run({"read"}, [] { ::setenv("QX580_SIM_PPM", "fast", 1); }), 0);
    EXPECT_EQ(ctl.err(),
              "qx580 simulated driver: QX580_SIM_PPM=fast is not a rate error of -10000 to 10000 ppm; it is not taken\n");
}

// Each program says what it is: its own name, and "simulated" where it runs on the simulated bench.
TEST(Names, EachProgramByItsOwnName)
{
    const ProgramCopy sim, real(QX580CTL);
    EXPECT_EQ(sim.run({"--version"}), 0);
    EXPECT_EQ(sim.out(), "qx580ctl-sim 1.0.0 (simulated printer ports)\n");
    EXPECT_EQ(real.run({"--version"}), 0);
    EXPECT_EQ(real.out(), "qx580ctl 1.0.0\n");
    EXPECT_EQ(sim.run({"read", "--port", "LPT2", "--address", "100"}), 1);
    EXPECT_EQ(sim.err().rfind("qx580ctl-sim: no module answers at address 100 on simulated LPT2", 0), 0u) << sim.err();
    EXPECT_EQ(real.run({"--help"}), 0);
    EXPECT_EQ(real.out().find("power-cycle"), std::string::npos) << real.out();
    EXPECT_EQ(real.run({"read", "--sim-ppm", "5"}), 2) << "the real library has no crystal to set";
    EXPECT_EQ(firstLine(real.err()), "qx580ctl: not commands or options here: --sim-ppm 5; see qx580ctl read --help");
}

// Started by its name, as a shell finds it on the PATH, in a folder that was removed meanwhile: the
// program still finds its own folder, its settings file and its bench.
TEST(Names, StartedByItsNameInARemovedFolder)
{
    const ProgramCopy ctl;
    const std::string folder = ctl.dir.file("gone");
    const std::string path = ctl.dir.path().string();
    const int status = ctl.run({}, [&] {
        if (::mkdir(folder.c_str(), 0700) != 0 || ::chdir(folder.c_str()) != 0 || ::rmdir(folder.c_str()) != 0)
            ::_exit(126);
        ::setenv("PATH", path.c_str(), 1);
        ::execlp("qx580ctl-sim", "qx580ctl-sim", "read", nullptr);
        ::_exit(127);
    });
    EXPECT_EQ(status, 0) << ctl.err();
    EXPECT_NE(ctl.out().find("  count "), std::string::npos) << ctl.out();
}

TEST(Names, APowerCycleWithoutABenchFails)
{
    const ProgramCopy sim;
    const int status = sim.run({"power-cycle"}, [] { ::setenv("QX580_SIM_BENCH", "/nonexistent/folder/bench", 1); });
    EXPECT_EQ(status, 1);
    EXPECT_NE(sim.err().find("simulated"), std::string::npos) << "the library's own line says why: " << sim.err();
}

// A bench that cannot be made leaves every port unreached: the driver's line says why, alone, with no
// advice to choose another port or address, which would not cure it.
TEST(Names, AnUnreachableBenchGetsItsCauseAlone)
{
    const ProgramCopy sim;
    const auto noBench = [] { ::setenv("QX580_SIM_BENCH", "/nonexistent/folder/bench", 1); };
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"read"}, {"start", "--address", "4"},
                                                     {"watch", "--duration", "1s"}, {"find"}}) {
        SCOPED_TRACE(arguments[0]);
        EXPECT_EQ(sim.run(arguments, noBench), 1);
        EXPECT_EQ(firstLine(sim.err()).rfind("qx580 simulated driver: no bench: ", 0), 0u) << sim.err();
        EXPECT_EQ(lines(sim.err()), 1) << sim.err();
    }
}

// What a failure adds when the port and address came from the copy's own settings file.
TEST(Names, AFailureSaysWhereThePortAndAddressCameFrom)
{
    const ProgramCopy ctl;
    writeFile(ctl.dir.file("qx580.ini"), "[Setup]\nPort=LPT2\nAddress=100\n");
    EXPECT_EQ(ctl.run({"read"}), 1);
    EXPECT_EQ(ctl.err(), "qx580ctl-sim: no module answers at address 100 on simulated LPT2 (from " +
                             ctl.dir.file("qx580.ini") + "; choose another with --port and --address)\n");
}

TEST(Outputs, StandardOutputThatFailsIsStatusOne)
{
    const ProgramCopy ctl;
    const auto toFull = [] { ::dup2(::open("/dev/full", O_WRONLY), 1); };
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"read"}, {"find"}, {"--help"},
                                                     {"watch", "--duration", "1s"},
                                                     {"watch", "--duration", "1s", "--csv", "-"}}) {
        SCOPED_TRACE(arguments.size() > 2 ? arguments.back() : arguments[0]);
        EXPECT_EQ(ctl.run(arguments, toFull), 1);
        EXPECT_NE(ctl.err().find("qx580ctl-sim: cannot write standard output: No space left on device"),
                  std::string::npos) << ctl.err();
    }
}

// Started with standard output, or all three, closed: the record never becomes descriptor 1, and the
// summary that had nowhere to go is a failure, as any write to a closed output is.
TEST(Outputs, ClosedStandardDescriptorsTakeNoFileOfOurs)
{
    const ProgramCopy ctl;
    const std::string log = ctl.dir.file("log.csv");
    for (const auto& close : {std::function<void()>([] { ::close(1); }),
                              std::function<void()>([] { ::close(0), ::close(1), ::close(2); })}) {
        EXPECT_EQ(ctl.run({"watch", "--duration", "1s", "--csv", log, "--force"}, close), 1);
        const std::string csv = readFile(log);
        EXPECT_EQ(csv.rfind("utc,count,", 0), 0u) << csv;
        EXPECT_EQ(csv.find("module clock"), std::string::npos) << "no summary in the record: " << csv;
        // the rows that a second took, whole: at most 11, and fewer where a loaded machine ran a reading late
        EXPECT_GE(lines(csv), 2) << csv;
        EXPECT_LE(lines(csv), 12) << csv;
        EXPECT_TRUE(csv.ends_with("\n")) << csv;
    }
    EXPECT_EQ(ctl.run({"read"}, [] { ::close(1); }), 1);
    EXPECT_EQ(firstLine(ctl.err()), "qx580ctl-sim: cannot write standard output: Bad file descriptor") << ctl.err();
}

// A client of the server on loopback `port`, each of its receives bounded to 10 s; -1 where it cannot connect.
int connectToServer(std::uint16_t port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval bound{10, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return socket;
    ::close(socket);
    return -1;
}

// The next answer's line on a client's socket; what came of it where the bound passed first.
std::string answerLine(int socket)
{
    std::string answer;
    for (char c; ::recv(socket, &c, 1, 0) == 1 && c != '\n';)
        answer += c;
    return answer;
}

bool sendAll(int socket, const std::string& message)
{
    return ::send(socket, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size());
}

// One message to the server on loopback `port`, and its answer's line; empty where none came within
// the bound.
std::string askServer(std::uint16_t port, const std::string& message)
{
    const int socket = connectToServer(port);
    if (socket < 0)
        return {};
    const std::string answer = sendAll(socket, message) ? answerLine(socket) : std::string();
    ::close(socket);
    return answer;
}

// A server started by a test, ended with SIGKILL where the test did not see it end.
struct RunningServer {
    pid_t pid;
    std::uint16_t port = 0;
    ~RunningServer()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // The exit status after SIGTERM, and how long it took to end; -1 where it had not ended after 10 s.
    std::pair<int, std::chrono::steady_clock::duration> terminate()
    {
        const auto asked = std::chrono::steady_clock::now();
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;
                return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                        std::chrono::steady_clock::now() - asked};
            }
            std::this_thread::sleep_for(10ms);
        }
        return {-1, std::chrono::steady_clock::now() - asked};
    }
};

// qx580ctl serve on a loopback port that the system chose, after `prepare` ran in the child; the port
// is 0 where its listening line did not come within a minute.
RunningServer startServer(const ProgramCopy& ctl, const std::function<void()>& prepare = {})
{
    RunningServer server{ctl.start({"serve", "--listen", "127.0.0.1:0"}, prepare)};
    const std::string listening = "listening on 127.0.0.1:";
    for (int i = 0; i < 6000 && ctl.out().find('\n') == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    const std::string out = ctl.out();
    if (const auto at = out.find(listening); at != std::string::npos)
        server.port = static_cast<std::uint16_t>(std::stoi(out.substr(at + listening.size())));
    return server;
}

// The server's log into a pipe whose reader has gone: each line it logs fails, and the clients are
// served all the same until the stop request.
TEST(Outputs, ServerOutlivesTheReaderOfItsLog)
{
    const ProgramCopy ctl;
    RunningServer server = startServer(ctl, [] {
        int ends[2];
        if (::pipe(ends) != 0)
            ::_exit(126);
        ::dup2(ends[1], 2);
        ::close(ends[0]);
    });
    ASSERT_NE(server.port, 0) << ctl.out();
    for (int client = 0; client < 2; ++client)
        EXPECT_EQ(askServer(server.port, "*OPC?\n"), "1") << "client " << client;
    EXPECT_EQ(server.terminate().first, 0);
}

// What the pipe holds now, read without waiting.
std::string drainPipe(int fd)
{
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(got));
    return text;
}

// The server's log into a pipe that nobody reads, as `qx580ctl serve 2>&1 | less` left alone: two
// lines a client fill it soon, and the server goes on serving, dropping lines; once the pipe is read
// again the log says how many it lost; and SIGTERM ends the server at once while the pipe is full.
TEST(Outputs, ServerServesOnBesideALogThatNobodyReads)
{
    const ProgramCopy ctl;
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK); // the test's end alone: the server's blocks as a pipe's does
    RunningServer server = startServer(ctl, [&ends] { ::dup2(ends[1], 2); });
    ::close(ends[1]);
    ASSERT_NE(server.port, 0) << ctl.out();
    // far more than the pipe's 64 kB and the log's backlog
    const auto flood = [&server] {
        for (int client = 0; client < 2500; ++client)
            if (askServer(server.port, "*OPC?\n") != "1")
                return client;
        return -1;
    };
    ASSERT_EQ(flood(), -1) << "the client that had no answer";

    std::string log = drainPipe(ends[0]);
    EXPECT_EQ(askServer(server.port, "*OPC?\n"), "1");
    const std::regex lost("qx580ctl-sim serve: [0-9]+ lines of this log lost, its output full or stopped\n");
    for (int i = 0; i < 1000 && !std::regex_search(log, lost); ++i) {
        pollfd readable{ends[0], POLLIN, 0};
        ::poll(&readable, 1, 10);
        log += drainPipe(ends[0]);
    }
    EXPECT_TRUE(std::regex_search(log, lost)) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    EXPECT_NE(log.rfind(": connected\n"), std::string::npos) << "the log goes on after the lost lines";

    ASSERT_EQ(flood(), -1) << "the client that had no answer, the pipe full again";
    const auto [status, took] = server.terminate();
    EXPECT_EQ(status, 0);
    EXPECT_LT(took, 1s);
    ::close(ends[0]);
}

// Another simulated program holds the bench, stopped in the middle of a bus sequence, while clients'
// port work waits for it in line on the server's port thread: 63 readings, each of which would wait
// 100 ms, or 20 searches of LPT2, 0.5 s each. A message that needs no port is answered within 10 ms
// all the while, timed here on the test's own clock; the line is answered after one wait, not one a
// client; and SIGTERM ends the server within a second.
struct PortWork {
    const char* name;
    int waiters;
    std::string message;
};

void PrintTo(const PortWork& work, std::ostream* os) { *os << work.name; }

class HeldBench : public ::testing::TestWithParam<PortWork> {};

TEST_P(HeldBench, MessagesThatNeedNoPortAreAnsweredAtOnce)
{
    const auto& [name, waiters, message] = GetParam();
    const ProgramCopy ctl;
    RunningServer server = startServer(ctl);
    ASSERT_NE(server.port, 0) << ctl.out();
    ASSERT_EQ(askServer(server.port, "*TST?\n"), "0") << "the bench made, and a module answers";
    ::setenv("QX580_SIM_BENCH", ctl.dir.file("bench").c_str(), 1);
    ChildProgram holder(SIM_BENCH_PEER, {"hold", "3"}, ctl.dir.file("holder-err"));
    ::unsetenv("QX580_SIM_BENCH");
    ASSERT_EQ(holder.line(), "held");

    const int probe = connectToServer(server.port);
    std::vector<int> waiting;
    const auto sent = std::chrono::steady_clock::now();
    for (int i = 0; i < waiters; ++i) {
        waiting.push_back(connectToServer(server.port));
        ASSERT_TRUE(sendAll(waiting.back(), message)) << "client " << i;
    }
    std::vector<std::chrono::steady_clock::duration> times;
    for (int i = 0; i < 10; ++i) {
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(sendAll(probe, i % 2 ? "SYST:ERR?\n" : "*IDN?\n"));
        const std::string answer = answerLine(probe);
        times.push_back(std::chrono::steady_clock::now() - asked);
        EXPECT_EQ(answer.rfind(i % 2 ? "0,\"No error\"" : "The Timer QX-580 developers,QX-580,LPT1 132,", 0), 0u)
            << i << ": " << answer;
        if (i == 0) {
            pollfd first{waiting.front(), POLLIN, 0};
            EXPECT_EQ(::poll(&first, 1, 0), 0) << "the probe answered while the port work waits";
        }
    }
    std::sort(times.begin(), times.end());
    EXPECT_LT(times[times.size() / 2], 10ms) << "the median probe";
    EXPECT_LT(times.back(), 100ms) << "the slowest probe";
    for (const int socket : waiting)
        EXPECT_EQ(answerLine(socket).substr(0, 7), "9.91E37") << "-240, the port held";
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s) << "the line answered after one wait";

    const auto [status, took] = server.terminate();
    EXPECT_EQ(status, 0);
    EXPECT_LT(took, 1s);
    for (const int socket : waiting)
        ::close(socket);
    ::close(probe);
}

INSTANTIATE_TEST_SUITE_P(Line, HeldBench,
                         ::testing::Values(PortWork{"readings", 63, "READ?\n"},
                                           PortWork{"searches", 20, "ROUT:PORT LPT2;FIND?\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file-size limit of 2 kB fills the disk in the middle of the record: the watch ends there at once.
TEST(Outputs, AFullDiskEndsTheWatchWithWholeRows)
{
    const ProgramCopy ctl;
    ASSERT_EQ(ctl.run({"read"}), 0) << "the copy's bench made before the limit, which it would not fit";
    const std::string log = ctl.dir.file("log.csv");
    const auto twoKilobytes = [] {
        const rlimit limit{2048, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    EXPECT_EQ(ctl.run({"watch", "--interval", "10ms", "--duration", "5s", "--csv", log}, twoKilobytes), 1);
    EXPECT_EQ(firstLine(ctl.err()).rfind("qx580ctl-sim: cannot write " + log + ": File too large; the watch ends, "
                                         "the record holding ", 0), 0u) << ctl.err();
    const std::string csv = readFile(log);
    EXPECT_EQ(csv.back(), '\n');
    std::istringstream rows(csv);
    for (std::string row; std::getline(rows, row);)
        EXPECT_EQ(std::count(row.begin(), row.end(), ','), 6) << row;
}

// Two programs' watches onto one record, as a user starts them: the second is refused at once, and the
// record holds the first's rows, each whole, and its summary's count of them.
TEST(Record, ASecondWatchOntoItIsRefusedAtOnce)
{
    const ProgramCopy ctl, other;
    const std::string log = ctl.dir.file("n.csv");
    const pid_t first = ctl.start({"watch", "--interval", "10ms", "--duration", "2s", "--csv", log});
    ASSERT_GT(first, 0);
    // polls the file until the first has written a few rows, for at most a minute on a loaded machine
    for (int i = 0; i < 6000 && lines(readFile(log)) < 3; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(other.run({"watch", "--duration", "1s", "--append", "--csv", log}), 2);
    EXPECT_EQ(other.err(), "qx580ctl-sim: " + log +
                               " is locked by another program that writes it, as a watch does: a record has one "
                               "writer at a time\n");
    EXPECT_EQ(ProgramCopy::exitStatus(first), 0) << ctl.err();
    const std::string csv = readFile(log);
    std::istringstream rows(csv);
    for (std::string row; std::getline(rows, row);)
        EXPECT_EQ(std::count(row.begin(), row.end(), ','), 6) << row;
    EXPECT_NE(ctl.out().find("\n" + std::to_string(lines(csv) - 1) + " readings, "), std::string::npos) << ctl.out();
}

// The files beside `record` that a --force watch writes until they take its place: ".NAME.XXXXXX".
std::vector<std::string> newFilesBeside(const std::string& record)
{
    const std::filesystem::path path(record);
    const std::string prefix = "." + path.filename().string() + ".";
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path().filename().string());
    return found;
}

// A --force watch that ends before any module answered leaves the record as it was and nothing beside
// it, also after a stop request while it starts up; what a SIGKILL left, the next --force removes.
TEST(Record, AForceWatchEndedBeforeAnAnswerLeavesNothingBeside)
{
    const ProgramCopy ctl;
    const std::string log = ctl.dir.file("f.csv");
    const std::string yesterday = "utc,count,ticks,module_s,pc_s,offset_ms,note\n";
    writeFile(log, yesterday);
    const std::vector<std::string> noAnswer{"watch", "--address", "200", "--keep-going", "--force", "--csv", log};
    // polls for the new file, for at most a minute on a loaded machine
    const auto newFileMade = [&] {
        for (int i = 0; i < 6000 && newFilesBeside(log).empty(); ++i)
            std::this_thread::sleep_for(10ms);
        return !newFilesBeside(log).empty();
    };
    {
        // another program holds the empty bench that this one is to make anew: it waits there, in its
        // start, with its new file made
        writeFile(ctl.dir.file("bench"), "");
        const int bench = ::open(ctl.dir.file("bench").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(bench, LOCK_EX), 0);
        const pid_t pid = ctl.start(noAnswer);
        const bool made = newFileMade();
        ::kill(pid, SIGTERM);
        ::close(bench);
        ASSERT_TRUE(made) << ctl.err();
        EXPECT_EQ(ProgramCopy::exitStatus(pid), 0) << ctl.err();
        EXPECT_EQ(newFilesBeside(log), std::vector<std::string>{}) << ctl.err();
        EXPECT_EQ(readFile(log), yesterday);
    }
    const pid_t pid = ctl.start(noAnswer);
    const bool made = newFileMade();
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(made) << ctl.err();
    EXPECT_EQ(ProgramCopy::exitStatus(pid), 128 + SIGKILL);
    ASSERT_EQ(newFilesBeside(log).size(), 1u) << "what nothing could remove";
    EXPECT_EQ(ctl.run({"watch", "--duration", "100ms", "--force", "--csv", log}), 0) << ctl.err();
    EXPECT_EQ(newFilesBeside(log), std::vector<std::string>{});
    // replaced: the header and the watch's rows, as many as a loaded machine took in 100 ms
    EXPECT_GE(lines(readFile(log)), 2);
    EXPECT_NE(readFile(log), yesterday);
}

// A minute at 10 readings a second, the module 50 ppm fast, the PC clock a second back after 30 s.
std::string recordFixture(const std::string& lineEnd = "\n")
{
    std::string csv = "utc,count,ticks,module_s,pc_s,offset_ms,note" + lineEnd;
    for (int i = 0; i <= 600; ++i) {
        const double pc = i * 0.1 - (i >= 300 ? 1.5 : 0.0);
        const auto ticks = static_cast<std::uint64_t>(i * 10'000 * (1 + 50e-6));
        const double offsetMs = (ticks / 1e5 - pc) * 1000 - (i >= 300 ? 1500 : 0);
        csv += "2026-12-16T00:00:00.000Z," + std::to_string(ticks) + "," + std::to_string(ticks) + "," +
               std::to_string(ticks / 1e5) + "," + std::to_string(pc) + "," + std::to_string(offsetMs) + "," +
               (i == 300 ? "PC clock jump of -1.500 s" : "") + lineEnd;
    }
    return csv + "2026-12-16T00:01:00.100Z,4294967295,,,60.1,,no module answers" + lineEnd;
}

TEST(Plot, DrawsAPngOfTheAskedSizeWithoutADisplayOrARuntimeFolder)
{
    const ProgramCopy ctl;
    writeFile(ctl.dir.file("log.csv"), recordFixture("\r\n"));
    const auto bare = [] { ::unsetenv("DISPLAY"), ::unsetenv("XDG_RUNTIME_DIR"); };
    EXPECT_EQ(ctl.run({"plot", ctl.dir.file("log.csv"), ctl.dir.file("drift.png"), "--size", "640x400"}, bare), 0)
        << ctl.err();
    EXPECT_EQ(ctl.err(), "") << "not a word on a good plot";
    const QImage image(QString::fromStdString(ctl.dir.file("drift.png")));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 400));
}

TEST(Plot, DrawsAnSvgWithTheRateAndReportsMalformedRows)
{
    const ProgramCopy ctl;
    std::string csv = recordFixture();
    csv.insert(csv.find("\n", csv.find("\n") + 1) + 1, "2026-12-16T00:00:00.000Z,oops,,,,,\n");
    writeFile(ctl.dir.file("log.csv"), csv);
    EXPECT_EQ(ctl.run({"plot", ctl.dir.file("log.csv"), ctl.dir.file("drift.svg")}), 0) << ctl.err();
    EXPECT_EQ(ctl.err(), "qx580ctl-sim: " + ctl.dir.file("log.csv") +
                             ": 1 malformed row left out, the first at line 3: count is not a count: oops\n");
    const std::string svg = readFile(ctl.dir.file("drift.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("+50.00 ppm \u00B1 0.01 ppm"), std::string::npos) << "the figure with its error in the title";
}

TEST(Plot, ResidualsOnlyWhenAsked)
{
    const ProgramCopy ctl;
    writeFile(ctl.dir.file("log.csv"), recordFixture());
    EXPECT_EQ(ctl.run({"plot", ctl.dir.file("log.csv"), ctl.dir.file("residuals.svg"), "--residuals"}), 0) << ctl.err();
    EXPECT_EQ(ctl.run({"plot", ctl.dir.file("log.csv"), ctl.dir.file("offset.svg")}), 0) << ctl.err();
    EXPECT_NE(readFile(ctl.dir.file("residuals.svg")).find(">offset minus the fit (ms)<"), std::string::npos);
    EXPECT_EQ(readFile(ctl.dir.file("offset.svg")).find("offset minus the fit"), std::string::npos);
}

// The drawing program is one of qx580ctl's helpers: asked by hand, it says what it is and where the
// manual is (qx580ctl's: it has none of its own), and anything but qx580ctl's own arguments is refused
// with the same text.
TEST(Plot, ItsOwnHelpPointsToQx580ctlPlotAndItsManual)
{
    const ProgramCopy ctl;
    const std::string plot = ctl.dir.file("qx580ctl-plot");
    const auto runPlot = [&](const char* argument) {
        return ctl.run({}, [&] {
            ::execl(plot.c_str(), plot.c_str(), argument, nullptr);
            ::_exit(127);
        });
    };
    EXPECT_EQ(runPlot("--help"), 0) << ctl.err();
    const std::string help = ctl.out();
    EXPECT_NE(help.find("qx580ctl plot LOG OUT"), std::string::npos) << help;
    // a copy without the page beside it
    EXPECT_TRUE(help.ends_with("\nThe manual: man qx580ctl\n")) << help;
    EXPECT_EQ(runPlot("log.csv"), 2);
    EXPECT_EQ(ctl.err(), help);
    EXPECT_EQ(ctl.out(), "");
    // qx580ctl's arguments, but a last one that it never passes
    EXPECT_EQ(ctl.run({}, [&] {
        ::execl(plot.c_str(), plot.c_str(), "log.csv", "x.png", "640", "400", "qx580ctl", "--wander", nullptr);
        ::_exit(127);
    }), 2);
    EXPECT_EQ(ctl.err(), help);
}

TEST(Plot, ErrorsEndInOneLineWithTheirCause)
{
    const ProgramCopy ctl;
    const auto file = [&ctl](const char* name) { return ctl.dir.file(name); };
    writeFile(file("other.csv"), "a,b\n1,2\n");
    writeFile(file("empty.csv"), "");
    writeFile(file("log.csv"), recordFixture());
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {{"plot", file("missing.csv"), file("x.png")}, "cannot read " + file("missing.csv") + ": No such file or directory"},
        {{"plot", file("other.csv"), file("x.png")}, file("other.csv") + " is not a watch record"},
        {{"plot", file("empty.csv"), file("x.svg")}, file("empty.csv") + " is empty, not a watch record"},
        {{"plot", file("log.csv"), file("none/x.png")}, "cannot write " + file("none/x.png") + ": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        EXPECT_EQ(ctl.run(c.arguments), 1);
        EXPECT_EQ(ctl.err().rfind("qx580ctl-sim: " + c.says, 0), 0u) << ctl.err();
        EXPECT_EQ(lines(ctl.err()), 1) << ctl.err();
    }
    const auto full = [] {
        const rlimit limit{4096, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    EXPECT_EQ(ctl.run({"plot", file("log.csv"), file("full.svg")}, full), 1);
    EXPECT_EQ(ctl.err().rfind("qx580ctl-sim: cannot write " + file("full.svg") + ": ", 0), 0u) << ctl.err();
    EXPECT_FALSE(std::filesystem::exists(file("full.svg"))) << "no cut image";
}

// The image onto what the path names: a link to a device node of the test's own (the system's where it
// may make none) is written straight into the device, which stays one, and a write that the device
// refuses fails; a named pipe with a reader gets the image and stays a pipe.
TEST(Plot, WritesIntoADeviceOrAPipeAndNeverReplacesIt)
{
    const ProgramCopy ctl;
    const auto file = [&ctl](const char* name) { return ctl.dir.file(name); };
    writeFile(file("log.csv"), recordFixture());
    for (const auto& [name, minor] : {std::pair{"null", 3u}, std::pair{"full", 7u}}) {
        SCOPED_TRACE(name);
        std::string node = file(name);
        if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0)
            node = std::string("/dev/") + name; // a user may make no device node
        const std::string link = file((std::string(name) + ".svg").c_str());
        std::filesystem::create_symlink(node, link);
        EXPECT_EQ(ctl.run({"plot", file("log.csv"), link}), minor == 7 ? 1 : 0) << ctl.err();
        EXPECT_EQ(ctl.err(), minor == 7 ? "qx580ctl-sim: cannot write " + link + ": No space left on device\n" : "");
        EXPECT_TRUE(std::filesystem::is_character_file(node));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }

    ASSERT_EQ(::mkfifo(file("pipe.png").c_str(), 0600), 0);
    std::string piped;
    std::thread reader([&] { piped = readFile(file("pipe.png")); });
    EXPECT_EQ(ctl.run({"plot", file("log.csv"), file("pipe.png")}), 0) << ctl.err();
    reader.join();
    EXPECT_EQ(piped.substr(0, 4), "\x89PNG");
    EXPECT_TRUE(std::filesystem::is_fifo(file("pipe.png")));
}

// A line beyond 64 kB ends the read at once with one line naming the file and the line, so that a
// stream without line ends is no record that eats memory.
TEST(Plot, ALineBeyondTheBoundEndsTheReadInOneLine)
{
    const ProgramCopy ctl;
    std::string csv = recordFixture();
    csv.insert(csv.find('\n', csv.find('\n') + 1) + 1, std::string(70'000, 'x') + "\n");
    writeFile(ctl.dir.file("long.csv"), csv);
    for (const std::string& log : {ctl.dir.file("long.csv"), std::string("/dev/zero")}) {
        SCOPED_TRACE(log);
        EXPECT_EQ(ctl.run({"plot", log, ctl.dir.file("x.png")}), 1);
        EXPECT_EQ(ctl.err(), "qx580ctl-sim: " + log + ": line " + (log == "/dev/zero" ? "1" : "3") +
                                 " is longer than 65536 bytes, which no watch record's is; the read ends there\n");
        EXPECT_FALSE(std::filesystem::exists(ctl.dir.file("x.png")));
    }
}

} // namespace
