// JumpingWallClock: the PC's wall clock over a stepped clock, for a test that sets the PC's clock.
#pragma once

#include "SteppedClock.h"

// Set forward by `jump` from the moment a test says, while the stepped clock goes on as the monotonic one.
class JumpingWallClock final : public WallClock {
public:
    explicit JumpingWallClock(const SteppedClock& base) : base_(base) {}
    std::chrono::system_clock::time_point now() const override { return base_.now() + jump; }
    std::chrono::system_clock::duration jump{0};

private:
    const SteppedClock& base_;
};
