// RecordingDriver: the four functions and a table with C linkage, as the real libraries have them.
#include "RecordingDriver.h"

#include "port/PortLib.h"

namespace {
std::int32_t openResult = 1;
std::uint32_t readResult = 0;
// The four functions alone, as a library that offers nothing beside them.
constexpr PortLibTable table{.name = "recording",
                             .simulated = false,
                             .status = nullptr,
                             .reached = nullptr,
                             .setupSteps = nullptr,
                             .sequenceBegin = nullptr,
                             .sequenceEnd = nullptr,
                             .benchCrystalPpm = nullptr,
                             .benchPowerCycle = nullptr};
} // namespace

namespace RecordingDriver {
std::vector<std::string>& calls()
{
    static std::vector<std::string> recorded;
    return recorded;
}
void setOpenResult(std::int32_t result) { openResult = result; }
void setReadResult(std::uint32_t result) { readResult = result; }
void reset()
{
    calls().clear();
    openResult = 1;
    readResult = 0;
}
} // namespace RecordingDriver

extern "C" {
std::int32_t OpenTVicPort()
{
    RecordingDriver::calls().push_back("Open");
    return openResult;
}
void CloseTVicPort() { RecordingDriver::calls().push_back("Close"); }
std::uint32_t ReadPort(std::uint16_t portAddress)
{
    RecordingDriver::calls().push_back("Read " + std::to_string(portAddress));
    return readResult;
}
void WritePort(std::uint16_t portAddress, std::uint8_t value)
{
    RecordingDriver::calls().push_back("Write " + std::to_string(portAddress) + " " + std::to_string(value));
}
const PortLibTable* PortLibrary() { return &table; }
}
