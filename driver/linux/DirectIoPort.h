// DirectIoPort: a printer port reached by the processor's port instructions, where the process may use them.
#pragma once

#include <memory>

#include "driver/linux/KernelCalls.h"
#include "driver/linux/PortBackend.h"

class DirectIoPort final : public PortBackend {
public:
    // The port at `base`, or null where the process may not reach it.
    static std::unique_ptr<DirectIoPort> open(KernelCalls& kernel, std::uint16_t base);

    // Nothing in the kernel shares the port, so there is nothing to claim.
    bool claim(PortWait) override { return true; }
    void release() override {}
    void writeData(std::uint8_t value) override;
    void writeControl(std::uint8_t value) override;
    std::uint8_t read(std::uint16_t offset) override;
    bool gone() const override { return false; }
    void close() override;

private:
    DirectIoPort(KernelCalls& kernel, std::uint16_t base) : kernel_(kernel), base_(base) {}

    KernelCalls& kernel_;
    std::uint16_t base_;
    std::uint8_t control_ = 0;
    bool closed_ = false;
};
