// Serve: SIGINT and SIGTERM come through a signalfd beside the sockets, so a stop is taken between two
// rounds, never inside one client's action on the port; SIGPIPE ends no write of the server's. The two
// are blocked before the work thread and the log's thread start, which so never take them.
#include "serve/Serve.h"

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

#include "serve/LogRelay.h"
#include "serve/ScpiServer.h"

namespace {

// Blocks SIGINT and SIGTERM for the life of the server, so that they reach its signalfd alone.
class StopSignals {
public:
    StopSignals()
    {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        ::sigprocmask(SIG_BLOCK, &signals_, &previous_);
        fd_ = ::signalfd(-1, &signals_, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~StopSignals()
    {
        // taken here, or the signal would end the process as it is unblocked below
        signalfd_siginfo taken;
        while (::read(fd_, &taken, sizeof taken) == static_cast<ssize_t>(sizeof taken)) {
        }
        ::close(fd_);
        ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    int fd() const { return fd_; }

private:
    sigset_t signals_;
    sigset_t previous_;
    int fd_;
};

// A log or an output whose reader has gone fails on that write with EPIPE, rather than ending the
// server that every client shares; the sockets' own sends take MSG_NOSIGNAL.
class PipeSignalIgnored {
public:
    PipeSignalIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &previous_);
    }
    ~PipeSignalIgnored() { ::sigaction(SIGPIPE, &previous_, nullptr); }
    PipeSignalIgnored(const PipeSignalIgnored&) = delete;
    PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

private:
    struct sigaction previous_ {};
};

} // namespace

int runServe(const InstrumentSetup& setup, const ServeSettings& settings, std::ostream& out, std::ostream& log)
{
    std::string error;
    const int listener = openListener(settings.listen, error);
    if (listener < 0) {
        log << settings.program << ": " << error << std::endl;
        return 1;
    }
    const StopSignals stop;
    const PipeSignalIgnored brokenPipes;
    const LogRelay relay(settings.program);
    ServerLimits limits;
    limits.idle = settings.idle;
    const auto held = std::make_shared<HeldPorts>();
    ScpiServer server(
        listener, setup.monotonic, limits, [&setup, held] { return std::make_unique<InstrumentClient>(setup, held); },
        log, settings.program);
    out << settings.program << ": listening on " << socketName(listener) << std::endl;
    while (server.step(std::chrono::seconds(1), stop.fd())) {
    }
    log << settings.program << ": stopped" << std::endl;
    return 0;
}
