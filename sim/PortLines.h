// PortLines: the levels of a printer port's control lines and who drives the data lines.
#pragma once

#include "sim/qx580_model.h"

struct PortLines {
    bool nStrobe = true;
    bool nAutoFd = true;
    bool nInit = true;
    bool nSelectIn = true;
    // The PC drives D0-D7 while control bit 5 is clear.
    bool pcDrivesData = true;

    static PortLines of(const qx580_lines& lines)
    {
        return {lines.nstrobe != 0, lines.nautofd != 0, lines.ninit != 0, lines.nselectin != 0,
                lines.pc_drives_data != 0};
    }
};
