// PortHold: the port held on a register bus for the life of one user action.
#pragma once

#include "port/PrinterPortBus.h"

class PortHold {
public:
    PortHold(PrinterPortBus& bus, PortWait wait) : bus_(bus), got_(bus.BeginAction(wait)) {}
    ~PortHold() { bus_.EndAction(); }
    PortHold(const PortHold&) = delete;
    PortHold& operator=(const PortHold&) = delete;

    // Whether the port was had: the action's registers reached it.
    bool got() const { return got_; }

private:
    PrinterPortBus& bus_;
    const bool got_;
};
