// RecordingDriver: a fake of the driver library's four functions that records every call; its table offers
// nothing beside them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace RecordingDriver {
// Calls as text: "Open", "Close", "Read 888", "Write 890 12".
std::vector<std::string>& calls();
// What the next OpenTVicPort returns, and what ReadPort returns (all 32 bits, so that tests see the cut).
void setOpenResult(std::int32_t result);
void setReadResult(std::uint32_t result);
void reset();
} // namespace RecordingDriver
