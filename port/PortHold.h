// PortHold: the port held on a register bus for the life of one user action.
#pragma once

#include "port/PortWait.h"

// Any bus with BeginAction and EndAction: the printer-port bus, or the window, which brackets its own.
template <class Bus> class PortHold {
public:
    PortHold(Bus& bus, PortWait wait) : bus_(bus), got_(bus.BeginAction(wait)) {}
    ~PortHold() { bus_.EndAction(); }
    PortHold(const PortHold&) = delete;
    PortHold& operator=(const PortHold&) = delete;

    // Whether the port was had: the action's registers reached it.
    bool got() const { return got_; }

private:
    Bus& bus_;
    const bool got_;
};
