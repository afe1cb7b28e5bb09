// BusDecoder: a port's access record read back as register writes and reads of the module bus.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "sim/VirtualPort.h"

struct RegisterOp {
    enum class Kind { Write, Read, Malformed };
    Kind kind;
    int reg;
    int value; // the value written, or the byte read

    friend bool operator==(const RegisterOp&, const RegisterOp&) = default;
};

inline void PrintTo(const RegisterOp& op, std::ostream* os)
{
    const char* kinds[] = {"write", "read", "malformed"};
    *os << kinds[static_cast<int>(op.kind)] << ' ' << op.reg << ' ' << op.value;
}

// Only the exact six- and seven-access sequences decode; anything else ends the list with Malformed.
std::vector<RegisterOp> decodeBus(const std::vector<PortAccess>& record, std::uint16_t data);
