// ServerClient: what the server asks of one connected client's session: an answer to each line, and its own timed work.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class ServerClient {
public:
    virtual ~ServerClient() = default;
    // One message, the line without its end; the response with its line end, or nothing.
    virtual std::string message(std::string_view line) = 0;
    // Whether the message reaches the hardware, which may keep it waiting (a port that another program
    // holds): the server then runs it apart from the sockets. The client's due work always reaches it.
    virtual bool reachesDevice(std::string_view /*line*/) const { return false; }
    // When the client's own work falls due next on the server's monotonic clock (its watch's next
    // reading); nullopt while it has none.
    virtual std::optional<std::chrono::nanoseconds> due() const { return std::nullopt; }
    // The work that due() named, done; the answer that it completes (a gated query's), or nothing.
    virtual std::string runDue() { return {}; }
    // While the client holds back an answer until its due work completes it: its later messages wait,
    // so that its answers stay in the order of its messages.
    virtual bool holding() const { return false; }
};
