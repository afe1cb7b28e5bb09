// RegisterBus: one module register written or read over the printer port, as the commands, the poll and the search need it.
#pragma once

#include <cstdint>

class RegisterBus {
public:
    virtual ~RegisterBus() = default;
    virtual void SetPort(std::uint8_t registerAddress, std::uint8_t value) = 0;
    virtual std::uint8_t ReadPort(std::uint8_t registerAddress) = 0;
};
