// VmServeClient: a SCPI client of qx580ctl serve inside the test VM, on a plain TCP socket.
#pragma once

#include <string>

// Connects to `host`:`port` and for `seconds` takes readings while it starts, stops and resets the
// module of the server's route, which is to be `route` ("LPT2 132"); reports its checks as VmChecks do.
void checkServeClient(const std::string& host, int port, const std::string& route, double seconds);
