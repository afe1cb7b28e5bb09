// Serve: qx580ctl serve, from its listening socket to the stop request.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "serve/InstrumentClient.h"
#include "serve/ListenAddress.h"

struct ServeSettings {
    ListenAddress listen;
    std::chrono::nanoseconds idle;
    // The program's name, first on each of its log lines.
    std::string program;
};

// Serves until SIGINT or SIGTERM. Its first line on `out` names the address it listens on (the port
// that the system chose, for port 0); then a line on `log`, standard error, for each client that comes
// and goes. Standard error goes through a LogRelay while it serves, so that no line of it, the driver
// library's included, holds the server up. Returns 0 after a stop request, 1 where it cannot listen.
int runServe(const InstrumentSetup& setup, const ServeSettings& settings, std::ostream& out, std::ostream& log);
