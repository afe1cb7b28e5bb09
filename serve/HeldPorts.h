// HeldPorts: the ports that another program was found holding, shared by every client of one server.
#pragma once

#include <chrono>
#include <map>
#include <string>

// A port refused after a wait is answered at once (-240) for as long again; the next action after that
// asks for it anew. So a line of clients' actions on the port thread is answered at once rather than
// each after a wait of its own, and the thread waits for a held port at most half its time. Used on the
// port thread alone.
class HeldPorts {
public:
    bool held(const std::string& port, std::chrono::nanoseconds now) const
    {
        const auto found = until_.find(port);
        return found != until_.end() && now < found->second;
    }
    // An action that asked for `port` at `asked` was refused at `now`.
    void refused(const std::string& port, std::chrono::nanoseconds asked, std::chrono::nanoseconds now)
    {
        until_[port] = now + (now - asked);
    }

private:
    std::map<std::string, std::chrono::nanoseconds> until_;
};
