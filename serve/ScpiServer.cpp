// ScpiServer: each round reads what is there, answers a few messages of each client and writes what it
// can; nothing waits on one client, so a slow or hostile one costs the others nothing but its turn.
#include "serve/ScpiServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "scpi/ScpiError.h"
#include "scpi/ScpiResponse.h"
#include "serve/ListenAddress.h"
#include "port/MonotonicClock.h"

namespace {

// recv reads at most this much per client per round, so a client that sends faster is read over
// several rounds, and the message limit is checked after each chunk.
constexpr std::size_t ReadChunk = 4096;
// New clients taken in one round, so that a flood of connections cannot stall the ones already there.
constexpr int AcceptsPerRound = 16;
// Without a descriptor to spare, how long the clients in the backlog wait before the next try.
constexpr std::chrono::seconds AcceptPause{1};

// A client whose host went away without closing is found out in about two minutes: the idle limit does
// not close a client while its watch runs.
void keepAlive(int socket)
{
    // Sixty quiet seconds before the first probe, then six probes ten seconds apart: 60 + 6 × 10 =
    // 120 s before the system gives up on a silent host.
    const int on = 1, quiet = 60, interval = 10, probes = 6;
    ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &quiet, sizeof quiet);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

// Truncated toward zero: 10.9 s gives "10 s", and ten minutes gives "600 s".
std::string secondsText(std::chrono::nanoseconds time)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(time).count()) + " s";
}

} // namespace

// The ": " goes after a non-empty name only, so with no name each log line begins with the
// client's own name.
ScpiServer::ScpiServer(int listener, const MonotonicClock& clock, ServerLimits limits, ClientFactory factory,
                       std::ostream& log, std::string logName)
    : listener_(listener), clock_(clock), limits_(limits), factory_(std::move(factory)), log_(log),
      logName_(logName.empty() ? logName : logName + ": ")
{
}

// Closed connections are skipped because their socket number may belong to another descriptor by
// now; a job still running keeps its client alive, since work_ joins before connections_ is freed.
ScpiServer::~ScpiServer()
{
    for (const auto& connection : connections_)
        if (!connection->closed)
            ::close(connection->socket);
    ::close(listener_);
}

// An ended client's bytes without a line end count as its last whole message: "*IDN?" with the
// side shut is waiting.
bool ScpiServer::lineWaiting(const Connection& connection) const
{
    return connection.input.find('\n') != std::string::npos || (connection.ended && !connection.input.empty());
}

// A client is read only while its last answers have gone out and no whole message of it waits.
bool ScpiServer::takesInput(const Connection& connection) const
{
    // An ended client is never read again; its recv has already returned 0.
    return !connection.ended && !lineWaiting(connection) && connection.output.size() < limits_.output;
}

// The least of `most`, the end of an accept pause, each partial message's deadline, each client's
// due work and each idle deadline.
std::chrono::milliseconds ScpiServer::timeout(std::chrono::milliseconds most) const
{
    using std::chrono::ceil;
    using std::chrono::milliseconds;
    const auto now = clock_.sinceOrigin();
    auto wait = std::chrono::nanoseconds(most);
    if (acceptPausedUntil_ > now)
        wait = std::min(wait, acceptPausedUntil_ - now);
    for (const auto& connection : connections_) {
        if (connection->partSince)
            wait = std::min(wait, *connection->partSince + limits_.messageTime - now);
        if (connection->working)
            continue; // its job's end wakes the poll
        // A message held back by the per-round limit can run without new bytes, so poll must not
        // sleep; a full output or a holding client waits for a write or for due work instead.
        if (lineWaiting(*connection) && connection->output.size() < limits_.output && !connection->client->holding())
            return milliseconds(0);
        if (const auto due = connection->client->due())
            wait = std::min(wait, *due - now);
        if (canIdle(*connection))
            wait = std::min(wait, connection->active + limits_.idle - now);
    }
    // Rounded up so that poll does not wake just short of a deadline and spin: 1.2 ms left waits 2
    // ms; a deadline already past waits 0.
    return std::max(milliseconds(0), ceil<milliseconds>(wait));
}

bool ScpiServer::step(std::chrono::milliseconds most, int stopFd)
{
    // While paused, the listener is watched for no events, so clients in the backlog do not wake
    // poll; the timeout wakes it when the pause ends.
    const bool accepting = clock_.sinceOrigin() >= acceptPausedUntil_;
    // Index 0 is the listener, 1 the stop descriptor and 2 the work thread's eventfd; connections
    // follow in order from index 3. poll ignores a negative descriptor, so a stopFd of -1 never
    // fires.
    std::vector<pollfd> watched{
        {listener_, static_cast<short>(accepting ? POLLIN : 0), 0}, {stopFd, POLLIN, 0}, {work_.fd(), POLLIN, 0}};
    for (const auto& connection : connections_) {
        short events = takesInput(*connection) ? POLLIN : 0;
        if (!connection->output.empty())
            events |= POLLOUT;
        // a connection closed while its work runs has no socket: the number may be a newer client's
        watched.push_back({connection->closed ? -1 : connection->socket, events, 0});
    }
    if (::poll(watched.data(), watched.size(), static_cast<int>(timeout(most).count())) < 0)
        return true; // a signal: the caller looks at what it meant
    // A stop leaves this round's ready sockets unhandled.
    if (stopFd >= 0 && watched[1].revents)
        return false;

    // Finished jobs hand their answers to their outputs here, before the writes below, so an
    // answer can go out in the same round that its job ended.
    work_.finish();
    // the connections as they stood when poll looked at them; those accepted below are read next round
    const std::size_t polled = connections_.size();
    for (std::size_t i = 0; i < polled; ++i) {
        Connection& connection = *connections_[i];
        const short events = watched[i + 3].revents;
        // A hang-up or an error also leads to readFrom, whose recv returns the 0 or the error that
        // ends the client.
        if (!connection.closed && (events & (POLLIN | POLLHUP | POLLERR)))
            readFrom(connection);
        if (!connection.closed && (events & POLLOUT))
            writeTo(connection);
    }
    if (watched[0].revents & POLLIN)
        acceptClients();
    // Newly accepted clients are in this loop too: their messages cannot wait yet, but their idle
    // clock and limits apply.
    for (const auto& connection : connections_) {
        if (!connection->closed && !connection->working)
            runMessages(*connection);
        // Due work is posted only when no job runs and no message took the work thread in this
        // round.
        if (!connection->closed && !connection->working)
            if (const auto due = connection->client->due(); due && *due <= clock_.sinceOrigin())
                postWork(*connection, [client = connection->client.get()] { return client->runDue(); });
        if (!connection->closed && !connection->working)
            checkIdle(*connection);
        if (!takesInput(*connection))
            connection->partSince.reset(); // the time that the server does not read is not the client's
        if (!connection->closed && pastMessageTime(*connection))
            closeTooSlow(*connection);
    }
    // A closed connection stays while its job runs, because the job's callbacks hold a reference
    // to it; the unique_ptr keeps that address stable as the vector grows.
    std::erase_if(connections_, [](const auto& connection) { return connection->closed && !connection->working; });
    return true;
}

std::size_t ScpiServer::working() const
{
    return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(),
                                                  [](const auto& connection) { return connection->working; }));
}

void ScpiServer::acceptClients()
{
    // A refused client counts towards the sixteen too.
    for (int i = 0; i < AcceptsPerRound; ++i) {
        std::string name;
        const int socket = acceptClient(listener_, name);
        // Out of descriptors or memory, per process or system wide.
        if (socket < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)) {
            // the client waits in the backlog; asking again at once would only spin
            log_ << logName_ << "cannot take a client for now: " << std::strerror(errno) << std::endl;
            acceptPausedUntil_ = clock_.sinceOrigin() + AcceptPause;
            return;
        }
        if (socket < 0)
            return; // none waiting, or a client that left before it was taken
        // Fields in order: socket, name, empty input and output, active now, and no client yet.
        auto connection = std::make_unique<Connection>(
            Connection{socket, std::move(name), {}, {}, clock_.sinceOrigin(), nullptr});
        // The refused client gets one error line, is never added, and is freed at the end of the
        // iteration.
        if (connections_.size() >= limits_.clients) {
            close(*connection, "refused: " + std::to_string(limits_.clients) + " clients already",
                  std::to_string(ScpiError::Execution) + "," +
                      ScpiResponse::quoted("Execution error;too many clients, connection closed"));
            continue;
        }
        keepAlive(socket);
        connection->client = factory_();
        log_ << logName_ << connection->name << ": connected" << std::endl;
        connections_.push_back(std::move(connection));
    }
}

void ScpiServer::readFrom(Connection& connection)
{
    // Reached on a hang-up or an error even where reading is paused; such a client is left alone
    // until it takes input again.
    if (!takesInput(connection))
        return;
    char chunk[ReadChunk];
    const ssize_t got = ::recv(connection.socket, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            close(connection, std::strerror(errno));
        return;
    }
    connection.active = clock_.sinceOrigin();
    if (got == 0) { // the client's side is shut: what it sent last is a message too
        connection.ended = true;
        return;
    }
    connection.input.append(chunk, static_cast<std::size_t>(got));
    // Chunk "A\nB" clears the timer, then starts it again for "B"; chunk "A\n" leaves it clear;
    // "xy" while it runs keeps the first byte's time.
    if (std::string_view(chunk, static_cast<std::size_t>(got)).find('\n') != std::string_view::npos)
        connection.partSince.reset(); // a message is complete; the bytes after it begin the next
    if (!connection.partSince && !connection.input.ends_with('\n'))
        connection.partSince = connection.active;
    // Only the first message is checked here; later ones are checked as they run. With a 4096
    // limit, a line end at index 4095 passes, while 4097 bytes without one close the client.
    const std::size_t end = connection.input.find('\n');
    if ((end == std::string::npos ? connection.input.size() : end + 1) > limits_.message)
        closeTooLong(connection);
}

void ScpiServer::closeTooLong(Connection& connection)
{
    const std::string limit = std::to_string(limits_.message);
    close(connection, "a message over " + limit + " bytes (" + std::to_string(ScpiError::TooMuchData) + " " +
                          std::string(ScpiError::text(ScpiError::TooMuchData)) + ")",
          std::to_string(ScpiError::TooMuchData) + "," +
              ScpiResponse::quoted("Too much data;a message over " + limit + " bytes, connection closed"));
}

bool ScpiServer::pastMessageTime(const Connection& connection) const
{
    return connection.partSince && clock_.sinceOrigin() - *connection.partSince >= limits_.messageTime;
}

void ScpiServer::closeTooSlow(Connection& connection)
{
    const std::string bound = secondsText(limits_.messageTime);
    close(connection, "a message not complete within " + bound + " (" + std::to_string(ScpiError::InputBufferOverrun) +
                          " " + std::string(ScpiError::text(ScpiError::InputBufferOverrun)) + ")",
          std::to_string(ScpiError::InputBufferOverrun) + "," +
              ScpiResponse::quoted(std::string(ScpiError::text(ScpiError::InputBufferOverrun)) +
                                   ";a message not complete within " + bound + ", connection closed"));
}

void ScpiServer::runMessages(Connection& connection)
{
    for (std::size_t i = 0; i < limits_.messagesPerRound; ++i) {
        if (connection.working || connection.client->holding() || !lineWaiting(connection) ||
            connection.output.size() >= limits_.output)
            break;
        // With no line end, which only happens for an ended client, find gives npos and the whole
        // rest is the message.
        const std::size_t end = std::min(connection.input.find('\n'), connection.input.size());
        // Catches a later message in the buffer that readFrom never measured.
        if (end + 1 > limits_.message) {
            closeTooLong(connection);
            return;
        }
        const std::string line = connection.input.substr(0, end);
        connection.input.erase(0, std::min(end + 1, connection.input.size()));
        // The line is copied into the job; once posted, `working` ends this loop at its next
        // check.
        if (connection.client->reachesDevice(line))
            postWork(connection, [client = connection.client.get(), line] { return client->message(line); });
        else
            connection.output += connection.client->message(line);
    }
    // Sent at once rather than after the next poll.
    if (!connection.output.empty())
        writeTo(connection);
    // An ended client closes only once nothing is left to run, hold or send.
    if (!connection.closed && !connection.working && !connection.client->holding() && connection.ended &&
        connection.input.empty() && connection.output.empty())
        close(connection, "closed by the client");
}

void ScpiServer::postWork(Connection& connection, std::function<std::string()> work)
{
    connection.working = true;
    // The job runs on the work thread and fills `answer`; the second function runs on this thread
    // inside finish(). A client closed meanwhile has its answer dropped.
    work_.post([&connection, work = std::move(work)] { connection.answer = work(); },
               [&connection] {
                   connection.working = false;
                   if (!connection.closed)
                       connection.output += connection.answer;
                   connection.answer.clear();
               });
}

void ScpiServer::writeTo(Connection& connection)
{
    if (connection.output.empty())
        return;
    // One non-blocking send; what does not fit stays for the next POLLOUT. MSG_NOSIGNAL turns a
    // gone reader into EPIPE.
    const ssize_t sent =
        ::send(connection.socket, connection.output.data(), connection.output.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            close(connection, std::strerror(errno));
        return;
    }
    connection.output.erase(0, static_cast<std::size_t>(sent));
    connection.active = clock_.sinceOrigin();
}

bool ScpiServer::canIdle(const Connection& connection) const
{
    // A client with pending due work and no unread answers, such as a running watch, is exempt.
    return !connection.output.empty() || !connection.client->due();
}

void ScpiServer::checkIdle(Connection& connection)
{
    if (!canIdle(connection) || clock_.sinceOrigin() - connection.active < limits_.idle)
        return;
    if (!connection.output.empty())
        close(connection, "its answers unread for " + secondsText(limits_.idle));
    else
        close(connection, "idle for " + secondsText(limits_.idle));
}

void ScpiServer::close(Connection& connection, const std::string& reason, const std::string& scpiLine)
{
    // The last line is sent once, without blocking, and its result is ignored: on a full socket it
    // may go out partly or not at all.
    if (!scpiLine.empty()) {
        const std::string line = scpiLine + "\n";
        [[maybe_unused]] const ssize_t sent = ::send(connection.socket, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    ::close(connection.socket);
    connection.closed = true;
    // Cleared so that lineWaiting and writeTo find nothing more; the `closed` flag, not the socket
    // number, guards later use.
    connection.input.clear();
    connection.output.clear();
    log_ << logName_ << connection.name << ": " << reason << std::endl;
}
