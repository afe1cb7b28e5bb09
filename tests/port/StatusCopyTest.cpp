// The status line across a driver library's C door: cut to the caller's buffer, never past it, its whole length told.
#include <gtest/gtest.h>

#include <string>

#include "port/StatusCopy.h"

namespace {

struct CopyCase {
    const char* name;
    std::string line;
    int size; // of the caller's buffer, of which copyStatus may touch no more
    std::string kept;
};

// gtest names a failed row by this, not by its bytes.
void PrintTo(const CopyCase& row, std::ostream* out) { *out << row.name; }

class StatusCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(StatusCopy, KeepsWhatFitsWithItsNulAndTellsTheWholeLength)
{
    const CopyCase& c = GetParam();
    std::string buffer(64, '#');
    EXPECT_EQ(copyStatus(c.line, buffer.data(), c.size), static_cast<int>(c.line.size()));
    if (c.size > 0) {
        EXPECT_EQ(std::string(buffer.c_str()), c.kept);
    }
    EXPECT_EQ(buffer.substr(static_cast<std::size_t>(c.size)), std::string(64 - c.size, '#'))
        << "written past the buffer";
}

INSTANTIATE_TEST_SUITE_P(Table, StatusCopy, ::testing::Values(
    CopyCase{"room_to_spare", "LPT1: /dev/parport0", 40, "LPT1: /dev/parport0"},
    CopyCase{"exactly_with_its_nul", "LPT1: /dev/parport0", 20, "LPT1: /dev/parport0"},
    CopyCase{"one_short", "LPT1: /dev/parport0", 19, "LPT1: /dev/parport"},
    CopyCase{"room_for_the_nul_alone", "LPT1: /dev/parport0", 1, ""},
    CopyCase{"no_room_at_all", "LPT1: /dev/parport0", 0, ""},
    CopyCase{"an_empty_line", "", 8, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatusCopyWithoutBuffer, TellsTheLengthAlone)
{
    EXPECT_EQ(copyStatus("Simulated printer ports", nullptr, 16), 23);
}

} // namespace
