// ReadingMemory: the run's grid as the clock-rate watch keeps its own, and a bounded queue of readings.
#include "serve/ReadingMemory.h"

#include <algorithm>

void ReadingMemory::arm(std::int64_t count, std::chrono::nanoseconds interval, std::chrono::nanoseconds start)
{
    readings_.clear();
    left_ = count;
    interval_ = interval;
    start_ = start;
    tick_ = 0;
}

void ReadingMemory::clear()
{
    readings_.clear();
    left_ = 0;
}

std::optional<std::chrono::nanoseconds> ReadingMemory::due() const
{
    return filling() ? std::optional(start_ + tick_ * interval_) : std::nullopt;
}

bool ReadingMemory::add(const Reading& reading, std::chrono::nanoseconds now)
{
    --left_;
    // the next tick on the grid that is still ahead
    tick_ = std::max(tick_ + 1, (now - start_) / interval_ + 1);
    const bool full = readings_.size() >= Capacity;
    if (full)
        readings_.pop_front();
    readings_.push_back(reading);
    const bool first = full && !dropping_;
    dropping_ = full;
    return first;
}

std::vector<ReadingMemory::Reading> ReadingMemory::take(std::size_t most)
{
    const auto end = readings_.begin() + static_cast<std::ptrdiff_t>(std::min(most, readings_.size()));
    std::vector<Reading> taken(readings_.begin(), end);
    readings_.erase(readings_.begin(), end);
    return taken;
}
