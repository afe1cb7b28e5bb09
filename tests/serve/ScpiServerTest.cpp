// ScpiServer on loopback sockets, the test's clients and the server's rounds in one thread, on a stepped clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SimFixture.h"
#include "SteppedClock.h"
#include "cli/CtlOptions.h"
#include "serve/InstrumentClient.h"
#include "serve/ListenAddress.h"
#include "serve/ScpiServer.h"

namespace {

using namespace std::chrono_literals;

// Answers a query with its own text, and nothing else; its due work counts how often it ran. GATE? holds
// its answer for a second, as a gated measurement does, and its due work gives it.
class EchoClient : public ServerClient {
public:
    EchoClient(int& ranDue, std::optional<std::chrono::nanoseconds> due, const SteppedClock& clock)
        : ranDue_(ranDue), due_(due), clock_(clock)
    {
    }
    std::string message(std::string_view line) override
    {
        if (line == "GATE?") {
            holding_ = true;
            due_ = clock_.sinceOrigin() + 1s;
            return {};
        }
        return !line.empty() && line.back() == '?' ? std::string(line) + "\n" : std::string();
    }
    std::optional<std::chrono::nanoseconds> due() const override { return due_; }
    std::string runDue() override
    {
        ++ranDue_;
        due_.reset();
        return std::exchange(holding_, false) ? "GATE?\n" : "";
    }
    bool holding() const override { return holding_; }

private:
    int& ranDue_;
    std::optional<std::chrono::nanoseconds> due_;
    const SteppedClock& clock_;
    bool holding_ = false;
};

// One client's socket, non-blocking, as a test drives it.
class TestClient {
public:
    explicit TestClient(std::uint16_t port)
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // loopback connects at once, or is in progress until the server's backlog takes it
        ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~TestClient() { ::close(socket_); }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    // As much of `text` as the socket takes now.
    std::size_t send(const std::string& text)
    {
        const ssize_t sent = ::send(socket_, text.data(), text.size(), MSG_NOSIGNAL);
        return sent > 0 ? static_cast<std::size_t>(sent) : 0;
    }
    void shutWrite() { ::shutdown(socket_, SHUT_WR); }
    // What has come, appended to received(); false once the server has closed the connection.
    bool receive()
    {
        char chunk[4096];
        for (;;) {
            const ssize_t got = ::recv(socket_, chunk, sizeof chunk, 0);
            if (got > 0)
                received_.append(chunk, static_cast<std::size_t>(got));
            else
                return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    std::string& received() { return received_; }
    int socket() const { return socket_; }
    // "127.0.0.1:40000", as the server names its peer.
    std::string name() const { return socketName(socket_); }

private:
    int socket_;
    std::string received_;
};

class ScpiServerTest : public ::testing::Test {
protected:
    void start(ServerLimits limits = {}, std::optional<std::chrono::nanoseconds> due = std::nullopt)
    {
        std::string error;
        const int listener = openListener(*parseListenAddress("127.0.0.1:0"), error);
        ASSERT_GE(listener, 0) << error;
        port = parseListenAddress(socketName(listener))->port;
        server = std::make_unique<ScpiServer>(
            listener, clock, limits, [this, due] { return std::make_unique<EchoClient>(ranDue, due, clock); }, log);
    }
    // Rounds without waiting until the server holds `count` clients; false if it never does.
    bool connected(std::size_t count)
    {
        for (int round = 0; round < 1000 && server->clients() != count; ++round)
            server->step(0ms);
        return server->clients() == count;
    }
    void rounds(int count)
    {
        for (int i = 0; i < count; ++i)
            server->step(0ms);
    }
    // Rounds until no client's work is on the work thread, waiting for its end in each.
    void settle()
    {
        for (int round = 0; round < 1000 && server->working(); ++round)
            server->step(10ms);
    }

    SteppedClock clock;
    std::ostringstream log;
    int ranDue = 0;
    std::uint16_t port = 0;
    std::unique_ptr<ScpiServer> server;
};

// The server with the instrument on the demo bench, its clocks and the bench's the test's stepped one.
class InstrumentServerTest : public SimFixture {
protected:
    InstrumentServerTest()
    {
        bench().wireDemo();
        std::string error;
        const int listener = openListener(*parseListenAddress("127.0.0.1:0"), error);
        port = parseListenAddress(socketName(listener))->port;
        server = std::make_unique<ScpiServer>(
            listener, clock, ServerLimits{}, [this] { return std::make_unique<InstrumentClient>(setup); }, log);
    }
    // Rounds until no client's work is on the port thread, waiting for its end in each.
    void settle()
    {
        for (int round = 0; round < 10000 && server->working(); ++round)
            server->step(10ms);
    }
    // Rounds without waiting, each settled, so that every message sent so far is answered.
    void rounds(int count)
    {
        for (int i = 0; i < count; ++i) {
            server->step(0ms);
            settle();
        }
    }

    const InstrumentSetup setup{driver, clock, clock, "LPT1", 132, "1.0.0", MinimumInterval, MaximumInterval};
    std::ostringstream log;
    std::uint16_t port = 0;
    std::unique_ptr<ScpiServer> server;
};

// 30 clients read the module as a script does, one READ? at a time, while beside them one sends an
// endless line, one asks without ever reading its answers, one sends garbage and one sends nothing. Each round of the server is 100 ms of
// the bench's clock, so a client that keeps its pace has one reading a round, each 10 000 counts on
// from the one before; a client held up by a round would show 20 000.
TEST_F(InstrumentServerTest, ReadersKeepTheirPaceBesideAnEndlessLineADeafClientGarbageAndSilence)
{
    constexpr int Readers = 30, Readings = 25;
    std::vector<std::unique_ptr<TestClient>> readers;
    for (int i = 0; i < Readers; ++i)
        readers.push_back(std::make_unique<TestClient>(port));
    TestClient endless(port), deaf(port), garbage(port), silent(port);
    for (int round = 0; round < 1000 && server->clients() < Readers + 4; ++round)
        server->step(0ms);
    ASSERT_EQ(server->clients(), std::size_t{Readers + 4});

    std::vector<std::vector<std::uint32_t>> counts(Readers);
    std::vector<int> asked(Readers, 0);
    const std::string endlessChunk(1000, 'A');
    std::string deafQueries;
    for (int i = 0; i < 200; ++i)
        deafQueries += "READ?\n";
    std::string noise;
    for (int i = 0; i < 3000; ++i)
        noise += static_cast<char>((i * 7919) % 251 + 1); // every byte but 0, line ends among them
    int rounds = 0;
    for (bool done = false; !done && rounds <= 2 * Readings; ++rounds) {
        done = true;
        for (int i = 0; i < Readers; ++i) {
            readers[i]->receive();
            std::string& got = readers[i]->received();
            for (std::size_t end; (end = got.find('\n')) != std::string::npos; got.erase(0, end + 1))
                counts[i].push_back(static_cast<std::uint32_t>(std::stoul(got.substr(0, end))));
            if (counts[i].size() == static_cast<std::size_t>(asked[i]) && asked[i] < Readings)
                asked[i] += readers[i]->send("READ?\n") ? 1 : 0;
            done = done && counts[i].size() == std::size_t{Readings};
        }
        endless.send(endlessChunk);
        deaf.send(deafQueries);
        garbage.send(noise);
        clock.advance(100ms);
        server->step(0ms);
        // the readings of this round on the work thread, before the bench's clock moves on
        for (int round = 0; round < 10000 && server->working(); ++round)
            server->step(10ms);
    }
    EXPECT_LE(rounds, Readings + 2);
    for (int i = 0; i < Readers; ++i) {
        SCOPED_TRACE("reader " + std::to_string(i));
        ASSERT_EQ(counts[i].size(), std::size_t{Readings});
        for (std::size_t k = 1; k < counts[i].size(); ++k)
            EXPECT_EQ(counts[i][k] - counts[i][k - 1], 10000u) << "reading " << k;
    }
    EXPECT_NE(log.str().find("a message over 4096 bytes (-223 Too much data)"), std::string::npos) << log.str();
    // the deaf one waits at its limit, the garbage one has its errors, the silent one its idle time
    EXPECT_EQ(server->clients(), std::size_t{Readers + 3});
}

// A client's binary block: the doubles of the first whole "#<n><length><bytes>" block and its line end
// in `received`, taken off it; nullopt while it has not all come. `lineFeeds` counts the line feeds
// among its bytes, which a line-based reading would have cut it at.
std::optional<std::vector<double>> takeBlock(std::string& received, int& lineFeeds)
{
    if (received.size() < 2)
        return std::nullopt;
    EXPECT_EQ(received[0], '#') << received.substr(0, 20);
    const std::size_t digits = static_cast<std::size_t>(received[1] - '0');
    if (received.size() < 2 + digits)
        return std::nullopt;
    const std::size_t length = std::stoul(received.substr(2, digits)), start = 2 + digits;
    if (received.size() < start + length + 1)
        return std::nullopt;
    EXPECT_EQ(received[start + length], '\n') << "one line end after the block";
    std::vector<double> values;
    for (std::size_t at = start; at + 8 <= start + length; at += 8) {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < 8; ++i)
            bits = bits << 8 | static_cast<unsigned char>(received[at + i]);
        values.push_back(std::bit_cast<double>(bits));
    }
    lineFeeds += static_cast<int>(std::count(received.begin() + static_cast<std::ptrdiff_t>(start),
                                             received.begin() + static_cast<std::ptrdiff_t>(start + length), '\n'));
    received.erase(0, start + length + 1);
    return values;
}

// A gate of MEASure:TOTalize:TIMed? runs on the server's clock: another client's readings are answered
// at once meanwhile, and the gated client's own next query after its gated answer.
TEST_F(InstrumentServerTest, OtherClientsReadTheModuleWhileAGateRuns)
{
    TestClient gated(port), reader(port);
    for (int round = 0; round < 1000 && server->clients() < 2; ++round)
        server->step(0ms);
    ASSERT_EQ(server->clients(), 2u);
    ASSERT_GT(gated.send("MEAS:TOT:TIM?\nREAD?\n"), 0u);
    rounds(10);
    clock.advance(500ms);
    ASSERT_GT(reader.send("READ?\n"), 0u);
    rounds(10);
    EXPECT_TRUE(reader.receive());
    ASSERT_FALSE(reader.received().empty()) << "the reader was answered within the gate";
    const std::uint32_t midway = static_cast<std::uint32_t>(std::stoul(reader.received()));
    EXPECT_TRUE(gated.receive());
    EXPECT_EQ(gated.received(), "");

    clock.advance(500ms);
    rounds(10);
    EXPECT_TRUE(gated.receive());
    EXPECT_EQ(gated.received(), "100000\n" + std::to_string(midway + 50000) + "\n");
}

// 16 clients fill their reading memories at 10 ms at once, each reading on its grid whatever the others
// do, and drain them as binary blocks that come whole, their own line feeds and all.
TEST_F(InstrumentServerTest, SixteenClientsFillTheirMemoriesAtOnceAndDrainWholeBlocks)
{
    // 250 readings 1000 counts apart pass 212 992 to 221 183, whose doubles hold 0x0A in their second byte
    constexpr int Clients = 16, Readings = 250;
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < Clients; ++i)
        clients.push_back(std::make_unique<TestClient>(port));
    for (int round = 0; round < 1000 && server->clients() < Clients; ++round)
        server->step(0ms);
    ASSERT_EQ(server->clients(), std::size_t{Clients});
    for (const auto& client : clients)
        ASSERT_GT(client->send("SAMP:COUN " + std::to_string(Readings) + ";TIM 10 MS;:FORM REAL;:INIT\n"), 0u);
    for (int round = 0; round < 20; ++round) { // every INITiate at the same moment of the bench
        server->step(0ms);
        settle();
    }
    for (int tick = 1; tick < Readings + 10; ++tick) {
        clock.advance(10ms);
        server->step(0ms);
        settle();
    }
    for (const auto& client : clients)
        client->send("R?\n");
    std::vector<std::optional<std::vector<double>>> blocks(Clients);
    int lineFeeds = 0;
    for (int round = 0; round < 1000 && std::count(blocks.begin(), blocks.end(), std::nullopt); ++round) {
        server->step(0ms);
        settle();
        for (int i = 0; i < Clients; ++i) {
            clients[i]->receive();
            if (!blocks[i])
                blocks[i] = takeBlock(clients[i]->received(), lineFeeds);
        }
    }
    for (int i = 0; i < Clients; ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        ASSERT_TRUE(blocks[i]);
        ASSERT_EQ(blocks[i]->size(), std::size_t{Readings});
        for (std::size_t k = 1; k < blocks[i]->size(); ++k)
            EXPECT_EQ((*blocks[i])[k] - (*blocks[i])[k - 1], 1000) << "reading " << k; // 10 ms of counts
        EXPECT_EQ(clients[i]->received(), "");
    }
    EXPECT_GT(lineFeeds, 0) << "no block held a line feed, so the test did not try the framing";
}

TEST_F(ScpiServerTest, EndlessLineIsClosedWithTooMuchData)
{
    start();
    TestClient endless(port);
    ASSERT_TRUE(connected(1));
    const std::string chunk(1000, 'A');
    for (int round = 0; round < 20 && server->clients() == 1; ++round) {
        endless.send(chunk);
        server->step(0ms);
    }
    EXPECT_EQ(server->clients(), 0u);
    EXPECT_FALSE(endless.receive());
    EXPECT_EQ(endless.received(), "-223,\"Too much data;a message over 4096 bytes, connection closed\"\n");
}

TEST_F(ScpiServerTest, DeafClientWaitsAtItsOutputLimitThenIsClosedWhenIdle)
{
    ServerLimits limits;
    limits.output = 8 * 1024;
    start(limits);
    TestClient deaf(port);
    ASSERT_TRUE(connected(1));
    // long questions, whose long answers fill the kernel's buffers soon
    const std::string query = std::string(4000, 'Q') + "?\n";
    int stalled = 0;
    for (int round = 0; round < 20000 && stalled < 50; ++round) {
        stalled = deaf.send(query) ? 0 : stalled + 1;
        server->step(0ms);
    }
    // the server's queue and the kernel's buffers are full, so the client's own writes stopped
    EXPECT_EQ(stalled, 50);
    EXPECT_EQ(server->clients(), 1u);
    clock.advance(limits.idle);
    server->step(0ms);
    EXPECT_EQ(server->clients(), 0u);
    EXPECT_NE(log.str().find("its answers unread for 600 s"), std::string::npos) << log.str();
}

TEST_F(ScpiServerTest, MessagesAreLinesWhateverTheirPackets)
{
    start();
    TestClient client(port);
    ASSERT_TRUE(connected(1));
    client.send("A?\nB");
    rounds(2);
    client.send("?\nC\nD?\n");
    rounds(3);
    client.receive();
    EXPECT_EQ(client.received(), "A?\nB?\nD?\n");
}

TEST_F(ScpiServerTest, LastMessageWithoutLineEndIsAnsweredWhenTheClientShutsItsSide)
{
    start();
    TestClient client(port);
    ASSERT_TRUE(connected(1));
    client.send("A?\nB?");
    client.shutWrite();
    rounds(4);
    EXPECT_FALSE(client.receive());
    EXPECT_EQ(client.received(), "A?\nB?\n");
    EXPECT_EQ(server->clients(), 0u);
    EXPECT_NE(log.str().find("closed by the client"), std::string::npos);
}

TEST_F(ScpiServerTest, IdleClientIsClosedAtTheLimitAndNotBefore)
{
    start();
    TestClient client(port);
    ASSERT_TRUE(connected(1));
    clock.advance(ServerLimits{}.idle - 1ms);
    server->step(0ms);
    EXPECT_EQ(server->clients(), 1u);
    client.send("A?\n"); // activity starts the limit again
    server->step(0ms);
    clock.advance(ServerLimits{}.idle - 1ms);
    server->step(0ms);
    EXPECT_EQ(server->clients(), 1u);
    clock.advance(1ms);
    server->step(0ms);
    EXPECT_EQ(server->clients(), 0u);
    EXPECT_NE(log.str().find("idle for 600 s"), std::string::npos) << log.str();
}

// A message has the bound from its first byte to its line end; the next one's time starts at its own
// first byte, and bytes that come meanwhile do not stop the clock, as they stop the idle one.
TEST_F(ScpiServerTest, MessageNotCompleteWithinItsTimeClosesTheClient)
{
    start();
    TestClient client(port);
    ASSERT_TRUE(connected(1));
    const auto bound = ServerLimits{}.messageTime;
    client.send("A");
    rounds(2);
    clock.advance(bound - 1ms);
    client.send("?\nB");
    rounds(2);
    clock.advance(bound - 1ms);
    server->step(0ms);
    EXPECT_EQ(server->clients(), 1u);
    client.receive();
    EXPECT_EQ(client.received(), "A?\n");
    clock.advance(1ms);
    server->step(0ms);
    EXPECT_EQ(server->clients(), 0u);
    EXPECT_FALSE(client.receive());
    EXPECT_EQ(client.received(),
              "A?\n-363,\"Input buffer overrun;a message not complete within 10 s, connection closed\"\n");
    EXPECT_NE(log.str().find("a message not complete within 10 s (-363 Input buffer overrun)"), std::string::npos)
        << log.str();
}

// Every place taken by a client that sends a byte every 1.5 s: a newcomer is refused until the
// tricklers' messages have had their time, and then taken.
TEST_F(ScpiServerTest, TricklingClientsKeepNewcomersOutOnlyUntilTheirMessagesTime)
{
    const ServerLimits limits;
    start(limits);
    std::vector<std::unique_ptr<TestClient>> tricklers;
    for (std::size_t i = 0; i < limits.clients; ++i)
        tricklers.push_back(std::make_unique<TestClient>(port));
    ASSERT_TRUE(connected(limits.clients));
    const auto trickle = 1500ms;
    std::chrono::nanoseconds last{0};
    for (;;) {
        for (const auto& trickler : tricklers)
            trickler->send("R");
        rounds(2);
        if (last + trickle >= limits.messageTime)
            break;
        clock.advance(trickle);
        last += trickle;
    }
    // the last byte came at 9 s, and each message's first at 0
    clock.advance(limits.messageTime - last - 1ms);
    TestClient early(port);
    rounds(3);
    EXPECT_EQ(server->clients(), limits.clients);
    EXPECT_FALSE(early.receive());
    EXPECT_EQ(early.received(), "-200,\"Execution error;too many clients, connection closed\"\n");
    clock.advance(1ms);
    server->step(0ms);
    EXPECT_EQ(server->clients(), 0u);
    TestClient late(port);
    ASSERT_TRUE(connected(1));
    late.send("A?\n");
    rounds(2);
    late.receive();
    EXPECT_EQ(late.received(), "A?\n");
}

// A client whose own work runs (a clock-rate watch) is not idle while it waits for its figures, and is
// once that work has ended.
TEST_F(ScpiServerTest, ClientWithWorkDueIsNotIdle)
{
    const auto idle = ServerLimits{}.idle;
    start({}, clock.sinceOrigin() + idle + 1s);
    TestClient client(port);
    ASSERT_TRUE(connected(1));
    clock.advance(idle);
    server->step(0ms);
    EXPECT_EQ(server->clients(), 1u) << log.str();
    clock.advance(1s);
    server->step(0ms);
    settle();
    ASSERT_EQ(ranDue, 1);
    clock.advance(idle);
    server->step(0ms);
    EXPECT_EQ(server->clients(), 0u);
}

// A client that is gone (reset) before the server takes it from the backlog is still named in the log.
TEST_F(ScpiServerTest, ClientGoneBeforeItWasTakenIsNamed)
{
    start();
    std::string name;
    {
        TestClient client(port);
        name = client.name();
        const linger reset{1, 0};
        ::setsockopt(client.socket(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    rounds(3);
    EXPECT_NE(log.str().find(name + ": connected"), std::string::npos) << name << "\n" << log.str();
    EXPECT_EQ(log.str().find("?:"), std::string::npos) << log.str();
}

TEST_F(ScpiServerTest, ClientBeyondTheLimitIsRefusedWithAReason)
{
    ServerLimits limits;
    limits.clients = 2;
    start(limits);
    TestClient first(port), second(port);
    ASSERT_TRUE(connected(2));
    TestClient third(port);
    rounds(3);
    EXPECT_EQ(server->clients(), 2u);
    EXPECT_FALSE(third.receive());
    EXPECT_EQ(third.received(), "-200,\"Execution error;too many clients, connection closed\"\n");
    EXPECT_TRUE(first.receive());
}

// While one client's gate runs, the others are answered at once; its own later messages wait for its
// gated answer, and a client that shut its side meanwhile has it before it is closed.
TEST_F(ScpiServerTest, GateHoldsItsOwnClientsLaterAnswersAndNoOneElses)
{
    start();
    TestClient gated(port), other(port);
    ASSERT_TRUE(connected(2));
    ASSERT_EQ(gated.send("GATE?\nA?\n"), 9u);
    gated.shutWrite();
    rounds(4);
    for (const std::string query : {"B?\n", "C?\n"}) {
        ASSERT_EQ(other.send(query), query.size());
        rounds(4);
    }
    EXPECT_TRUE(other.receive());
    EXPECT_EQ(other.received(), "B?\nC?\n");
    EXPECT_TRUE(gated.receive());
    EXPECT_EQ(gated.received(), "");
    EXPECT_EQ(server->clients(), 2u);

    clock.advance(1s);
    rounds(4);
    settle();
    rounds(4);
    EXPECT_FALSE(gated.receive()) << "closed once its answers have gone";
    EXPECT_EQ(gated.received(), "GATE?\nA?\n");
    EXPECT_EQ(server->clients(), 1u);
}

TEST_F(ScpiServerTest, DueWorkRunsOnceItsTimeHasCome)
{
    start({}, clock.sinceOrigin() + 1s);
    TestClient client(port);
    ASSERT_TRUE(connected(1));
    rounds(2);
    settle();
    EXPECT_EQ(ranDue, 0);
    clock.advance(1s);
    server->step(0ms);
    settle();
    EXPECT_EQ(ranDue, 1);
}

TEST_F(ScpiServerTest, WithoutDescriptorsTheClientWaitsInTheBacklogAndTheLoopDoesNotSpin)
{
    start();
    // a client that comes and goes first, while there are descriptors for the sanitizers' runtime to
    // look up the types that the server's rounds call
    {
        TestClient first(port);
        ASSERT_TRUE(connected(1));
    }
    ASSERT_TRUE(connected(0));
    TestClient client(port);
    // every descriptor taken, so that the server cannot take the client's
    rlimit before{};
    ::getrlimit(RLIMIT_NOFILE, &before);
    const int next = ::open("/dev/null", O_RDONLY);
    rlimit tight = before;
    tight.rlim_cur = static_cast<rlim_t>(next + 8);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> taken{next};
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
        taken.push_back(fd);
    server->step(0ms);
    EXPECT_EQ(server->clients(), 0u);
    EXPECT_NE(log.str().find("cannot take a client for now: Too many open files"), std::string::npos) << log.str();
    // paused: the waiting client does not make every round try, and fail, again
    const std::string logged = log.str();
    rounds(5);
    EXPECT_EQ(log.str(), logged);
    for (const int fd : taken)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &before);
    clock.advance(1s);
    server->step(0ms);
    EXPECT_EQ(server->clients(), 1u);
}

// A client whose port work waits until the test lets it go, so that its connection can be closed while
// its job still runs on the port thread.
class HeldWorkClient : public ServerClient {
public:
    explicit HeldWorkClient(std::shared_future<void> release) : release_(std::move(release)) {}
    std::string message(std::string_view line) override
    {
        if (line == "SLOW?")
            release_.wait();
        return std::string(line) + "\n";
    }
    bool reachesDevice(std::string_view line) const override { return line == "SLOW?"; }

private:
    std::shared_future<void> release_;
};

// A connection closed while its work runs stays until the work ends, but its socket is gone at once: the
// number that accept gives the next client is that client's alone, its messages answered, not taken by
// the closed one and not closed under it.
TEST(ScpiServerClose, AConnectionClosedWhileItsWorkRunsLeavesTheNextClientAlone)
{
    SteppedClock clock;
    std::ostringstream log;
    std::string error;
    const int listener = openListener(*parseListenAddress("127.0.0.1:0"), error);
    ASSERT_GE(listener, 0) << error;
    const std::uint16_t port = parseListenAddress(socketName(listener))->port;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    ScpiServer server(listener, clock, {}, [&] { return std::make_unique<HeldWorkClient>(released); }, log);
    TestClient first(port);
    for (int round = 0; round < 1000 && server.clients() != 1; ++round)
        server.step(0ms);
    first.send("SLOW?\n");
    for (int round = 0; round < 1000 && server.working() != 1; ++round)
        server.step(0ms);
    ASSERT_EQ(server.working(), 1u);
    first.send(std::string(5000, 'A')); // over a message's bound: closed, its work still running
    for (int round = 0; round < 5; ++round)
        server.step(0ms);

    TestClient second(port);
    for (int round = 0; round < 5; ++round)
        server.step(0ms);
    second.send("HELLO?\n");
    for (int round = 0; round < 20; ++round)
        server.step(5ms);
    EXPECT_TRUE(second.receive()) << "the second client was closed: " << log.str();
    EXPECT_EQ(second.received(), "HELLO?\n") << log.str();
    release.set_value();
    for (int round = 0; round < 1000 && server.working(); ++round)
        server.step(10ms);
}

TEST(ListenAddressTest, Forms)
{
    struct Row {
        const char* text;
        std::optional<std::string> host;
        std::uint16_t port;
    } rows[] = {
        {"127.0.0.1:5025", "127.0.0.1", 5025}, {"[::1]:5025", "::1", 5025}, {"0.0.0.0:0", "0.0.0.0", 0},
        {"localhost:65535", "localhost", 65535}, {"127.0.0.1", std::nullopt, 0}, {":5025", std::nullopt, 0},
        {"127.0.0.1:65536", std::nullopt, 0},    {"::1:5025", std::nullopt, 0},  {"[]:5025", std::nullopt, 0},
        {"127.0.0.1:50x", std::nullopt, 0},       {"127.0.0.1:", std::nullopt, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto address = parseListenAddress(row.text);
        ASSERT_EQ(address.has_value(), row.host.has_value());
        if (address) {
            EXPECT_EQ(address->host, *row.host);
            EXPECT_EQ(address->port, row.port);
        }
    }
}

TEST(ListenAddressTest, PortInUseIsNamed)
{
    std::string error;
    const int first = openListener(*parseListenAddress("127.0.0.1:0"), error);
    ASSERT_GE(first, 0) << error;
    const std::string name = socketName(first);
    EXPECT_EQ(openListener(*parseListenAddress(name), error), -1);
    EXPECT_EQ(error, "cannot listen on " + name + ": Address already in use");
    ::close(first);
}

} // namespace
