// ReadingMemory: one client's reading memory: a run of readings at an interval, kept until a script takes them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// The run's readings fall on the interval's grid from its start; one that falls due while another runs
// late is taken at the next tick rather than made up, so a run always has its whole count of readings.
class ReadingMemory final {
public:
    // Readings kept for one client: 16 MB of memory. Past it the oldest go, so that a script that drains
    // too slowly loses the readings that it would have read first, and the newest stay.
    static constexpr std::size_t Capacity = 1'000'000;

    struct Reading {
        // nullopt where no untorn count could be had at its time
        std::optional<std::uint32_t> count;
        std::chrono::system_clock::time_point utc;
    };

    // A run of `count` readings `interval` apart, the first at `start`, which forgets the last run's.
    void arm(std::int64_t count, std::chrono::nanoseconds interval, std::chrono::nanoseconds start);
    // Ends the run; its readings stay.
    void stop() { left_ = 0; }
    // No run, and no readings.
    void clear();

    // While the run has readings to take.
    bool filling() const { return left_ > 0; }
    // The run's next reading on the server's monotonic clock, while it fills.
    std::optional<std::chrono::nanoseconds> due() const;
    // The run's next reading, taken at `now`. True where the memory was full, so that its oldest reading
    // went, for the first time since it last had room: a script that drains too slowly hears of it once.
    bool add(const Reading& reading, std::chrono::nanoseconds now);

    std::size_t size() const { return readings_.size(); }
    const std::deque<Reading>& readings() const { return readings_; }
    // The oldest `most` readings, or all where there are fewer, taken off the memory.
    std::vector<Reading> take(std::size_t most);

private:
    std::deque<Reading> readings_;
    std::int64_t left_ = 0;
    std::chrono::nanoseconds interval_{0};
    std::chrono::nanoseconds start_{0};
    std::int64_t tick_ = 0;
    bool dropping_ = false;
};
