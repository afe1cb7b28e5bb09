// Doctor: qx580ctl doctor, the setup walked in order from the kernel's drivers to a module that counts.
#pragma once

#include <cstdint>
#include <string>

#include "cli/Ctl.h"

class PrinterPortBus;
class TVicPort;

// The module to look at and where its port and address came from.
struct DoctorSubject {
    TVicPort& driver;
    PrinterPortBus& bus;
    std::string portName;
    std::uint8_t address = 0;
    // " (from PATH; choose another with --port and --address)", or empty where the command line gave both.
    std::string origin;
};

// One line for each step on standard output, "ok" or the cause and its cure: first the driver library's
// steps of the port's setup, then whether a module answers at the address and whether it counts. No
// command, no search: nothing on the bus changes. Exit status 0 only when every step is ok, else 1.
int runDoctor(const DoctorSubject& subject, const CtlContext& context);
