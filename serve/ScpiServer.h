// ScpiServer: SCPI over raw TCP sockets, one message a line, many clients on one thread with poll(), and
// their work on the hardware on one thread of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "serve/ServerClient.h"
#include "serve/WorkThread.h"

class MonotonicClock;

// How long a client that sends nothing and takes nothing stays, unless the server is told otherwise.
inline constexpr std::chrono::minutes DefaultIdle{10};
// How long a message may take from its first byte to its line end: far more than any program that
// writes a line at once needs, over the slowest link.
inline constexpr std::chrono::seconds DefaultMessageTime{10};

struct ServerLimits {
    std::size_t clients = 64;
    // One message's bytes, its line end included; a client that sends more without a line end is closed.
    std::size_t message = 4096;
    // A client whose message is not complete this long after its first byte came is closed, so that
    // clients that trickle bytes cannot keep their places, and every newcomer out, for good.
    std::chrono::nanoseconds messageTime = DefaultMessageTime;
    // Answers waiting for a client that does not read them; beyond this its messages wait too.
    std::size_t output = 64 * 1024;
    // A client that sends nothing and takes nothing for this long is closed, unless its own work (a
    // clock-rate watch) runs and none of its answers wait; TCP keepalive finds out such a client whose
    // host has gone.
    std::chrono::nanoseconds idle = DefaultIdle;
    // Messages of one client in one round of the loop, so that a client that sends many at once waits its
    // turn behind the others.
    std::size_t messagesPerRound = 4;
};

class ScpiServer {
public:
    using ClientFactory = std::function<std::unique_ptr<ServerClient>()>;

    // `listener`: a non-blocking listening socket, which the server closes. `clock` times the idle limit
    // and the clients' own work; `log` takes a line for each client that comes and goes, and why, each
    // beginning with `logName`.
    ScpiServer(int listener, const MonotonicClock& clock, ServerLimits limits, ClientFactory factory,
               std::ostream& log, std::string logName = {});
    ~ScpiServer();
    ScpiServer(const ScpiServer&) = delete;
    ScpiServer& operator=(const ScpiServer&) = delete;

    // One round: waits at most `most` for a socket, for a client's due work or for `stopFd` to become
    // readable, then does what is ready. False when `stopFd` became readable.
    bool step(std::chrono::milliseconds most, int stopFd = -1);
    std::size_t clients() const { return connections_.size(); }
    // The clients whose job is on the work thread now, or waits for it.
    std::size_t working() const;

private:
    struct Connection {
        int socket;
        std::string name;
        std::string input;
        std::string output;
        // The last time that bytes moved either way.
        std::chrono::nanoseconds active;
        std::unique_ptr<ServerClient> client;
        // When the first byte after the last line end came, while the server reads the client.
        std::optional<std::chrono::nanoseconds> partSince{};
        // A job of the client's runs on the work thread, which alone touches the client meanwhile; its
        // answer comes back in `answer`.
        bool working = false;
        std::string answer{};
        // The client has shut its side: its last messages are answered, then it is closed.
        bool ended = false;
        bool closed = false;
    };

    std::chrono::milliseconds timeout(std::chrono::milliseconds most) const;
    bool lineWaiting(const Connection& connection) const;
    bool takesInput(const Connection& connection) const;
    void acceptClients();
    void readFrom(Connection& connection);
    void runMessages(Connection& connection);
    // The client's message, or its due work, on the work thread.
    void postWork(Connection& connection, std::function<std::string()> work);
    void writeTo(Connection& connection);
    // Whether the idle limit applies: not while the client's own work runs and its answers have gone.
    bool canIdle(const Connection& connection) const;
    void checkIdle(Connection& connection);
    // With -223 "Too much data" as its last line.
    void closeTooLong(Connection& connection);
    bool pastMessageTime(const Connection& connection) const;
    // With -363 "Input buffer overrun" as its last line.
    void closeTooSlow(Connection& connection);
    // `scpiLine`, where there is one, goes to the client before it is closed.
    void close(Connection& connection, const std::string& reason, const std::string& scpiLine = {});

    int listener_;
    const MonotonicClock& clock_;
    ServerLimits limits_;
    ClientFactory factory_;
    std::ostream& log_;
    std::string logName_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::chrono::nanoseconds acceptPausedUntil_{0};
    // Declared last, so that it ends first: its jobs use the clients.
    WorkThread work_;
};
