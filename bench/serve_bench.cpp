// The instrument's cost: a message through the SCPI layer alone, and a reading asked over a loopback
// socket and answered by the server on the demo bench, the client and the server's rounds on one thread
// and the reading on the server's port thread.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

#include "PrivateBench.h"
#include "scpi/ScpiNode.h"
#include "scpi/ScpiSession.h"
#include "scpi/ScpiSystem.h"
#include "serve/InstrumentClient.h"
#include "serve/ListenAddress.h"
#include "serve/ScpiServer.h"
#include "port/MonotonicClock.h"
#include "measure/WallClock.h"
#include "port/VicPort.h"

namespace {

class NoDevice : public ScpiDevice {
public:
    std::string identity() override { return "Bench,QX-580,0,0"; }
    void reset() override {}
    std::optional<int> selfTest(ScpiCall&) override { return 0; }
};

// A compound message of three queries with numbers in two forms, through the parser and the tree.
void CompoundMessage(benchmark::State& state)
{
    ScpiNode root;
    root.define(scpiSystemCommands());
    NoDevice device;
    ScpiSession session(root, device);
    for (auto _ : state)
        benchmark::DoNotOptimize(session.execute("*ESE #H20;*ESR?;:SYSTem:ERRor:NEXT?;COUNt?;:SYST:VERS?"));
}
BENCHMARK(CompoundMessage);

// READ? over loopback: the client's write, the server's rounds with its untorn reading on the bus on the
// port thread, and the client's read of the answer.
void ReadingOverSocket(benchmark::State& state)
{
    const SystemWallClock wall;
    const SystemMonotonicClock monotonic;
    TVicPort driver;
    driver.OpenDriver();
    const InstrumentSetup setup{driver, wall, monotonic, "LPT1", 132, "bench", {}, {}}; // no watch asked
    std::string error;
    const int listener = openListener(*parseListenAddress("127.0.0.1:0"), error);
    const std::uint16_t port = parseListenAddress(socketName(listener))->port;
    std::ostringstream log;
    ScpiServer server(listener, monotonic, {}, [&setup] { return std::make_unique<InstrumentClient>(setup); }, log);

    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    while (server.clients() == 0)
        server.step(std::chrono::milliseconds(10));
    char answer[256];
    for (auto _ : state) {
        ::send(client, "READ?\n", 6, 0);
        // one round hands the reading to the port thread, the next writes its answer
        ssize_t got = 0;
        while (got <= 0) {
            server.step(std::chrono::milliseconds(10));
            got = ::recv(client, answer, sizeof answer, MSG_DONTWAIT);
        }
        benchmark::DoNotOptimize(got);
    }
    ::close(client);
}
BENCHMARK(ReadingOverSocket);

} // namespace

BENCHMARK_MAIN();
