// CountUnwrap: the module's 32-bit count carried across its wraps into a 64-bit tick count.
#pragma once

#include <cstdint>
#include <optional>

// The count wraps after 2^32 ticks (11 h 55 min); a reading taken at least once per wrap period is
// enough to carry it. The first reading gives the ticks as read.
class CountUnwrap {
public:
    std::uint64_t next(std::uint32_t count);
    std::optional<std::uint64_t> last() const { return ticks_; }

private:
    std::optional<std::uint64_t> ticks_;
    std::uint32_t lastCount_ = 0;
};
