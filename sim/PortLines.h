// PortLines: the levels of a printer port's control lines and who drives the data lines.
#pragma once

#include <cstdint>

struct PortLines {
    bool nStrobe = true;
    bool nAutoFd = true;
    bool nInit = true;
    bool nSelectIn = true;
    // The PC drives D0-D7 while control bit 5 is clear.
    bool pcDrivesData = true;

    // nStrobe, nAutoFd and nSelectIn are inverted by the port, nInit is not.
    static PortLines fromControl(std::uint8_t control)
    {
        PortLines lines;
        lines.nStrobe = (control & 0x01u) == 0;
        lines.nAutoFd = (control & 0x02u) == 0;
        lines.nInit = (control & 0x04u) != 0;
        lines.nSelectIn = (control & 0x08u) == 0;
        lines.pcDrivesData = (control & 0x20u) == 0;
        return lines;
    }
};
