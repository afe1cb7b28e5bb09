// ReadingMemory on its own: the run's grid, draining, and its bound.
#include <gtest/gtest.h>

#include "serve/ReadingMemory.h"

namespace {

using namespace std::chrono_literals;

ReadingMemory::Reading reading(std::uint32_t count) { return {count, std::chrono::system_clock::time_point(1s * count)}; }

TEST(ReadingMemoryTest, RunTakesItsCountOnTheGridAndALateReadingIsNotMadeUp)
{
    ReadingMemory memory;
    EXPECT_FALSE(memory.due());
    memory.arm(4, 10ms, 100ms);
    EXPECT_EQ(memory.due(), 100ms);
    memory.add(reading(0), 100ms);
    EXPECT_EQ(memory.due(), 110ms);
    memory.add(reading(1), 135ms); // late by 25 ms: the next tick still ahead is 140 ms, not 120 ms
    EXPECT_EQ(memory.due(), 140ms);
    memory.add(reading(2), 140ms);
    memory.add(reading(3), 150ms);
    EXPECT_FALSE(memory.filling());
    EXPECT_FALSE(memory.due());
    EXPECT_EQ(memory.size(), 4u);
    memory.arm(1, 10ms, 200ms); // a new run forgets the last one's readings
    EXPECT_EQ(memory.size(), 0u);
    EXPECT_TRUE(memory.filling());
}

TEST(ReadingMemoryTest, TakeGivesTheOldestAndStopKeepsTheReadings)
{
    ReadingMemory memory;
    memory.arm(5, 1ms, 0ms);
    for (std::uint32_t i = 0; i < 3; ++i)
        memory.add(reading(i), std::chrono::milliseconds(i));
    memory.stop();
    EXPECT_FALSE(memory.due());
    const auto first = memory.take(2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].count, 0u);
    EXPECT_EQ(first[1].count, 1u);
    EXPECT_EQ(memory.take(10).size(), 1u);
    EXPECT_TRUE(memory.take(10).empty());
}

// Past its bound the oldest go, and the memory says so once for each time that it overflows.
TEST(ReadingMemoryTest, FullMemoryDropsTheOldestAndSaysSoOnceUntilItHasRoom)
{
    ReadingMemory memory;
    memory.arm(ReadingMemory::Capacity + 10, 1ms, 0ms);
    bool told = false;
    for (std::uint32_t i = 0; i < ReadingMemory::Capacity; ++i)
        told = memory.add(reading(i), std::chrono::milliseconds(i)) || told;
    EXPECT_FALSE(told);
    EXPECT_TRUE(memory.add(reading(1'000'000), 1'000'000ms));
    EXPECT_FALSE(memory.add(reading(1'000'001), 1'000'001ms));
    EXPECT_EQ(memory.size(), ReadingMemory::Capacity);
    EXPECT_EQ(memory.readings().front().count, 2u);
    EXPECT_EQ(memory.readings().back().count, 1'000'001u);
    memory.take(1);
    EXPECT_FALSE(memory.add(reading(1'000'002), 1'000'002ms)); // there was room
    EXPECT_TRUE(memory.add(reading(1'000'003), 1'000'003ms));  // full again
}

} // namespace
