// ScpiResponse's blocks: the header that IEEE 488.2 gives them and the bytes of each double.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scpi/ScpiResponse.h"

namespace {

TEST(ScpiResponseTest, BlockHeaderCountsTheDigitsOfItsLength)
{
    // The header is #, then the number of digits in the length, then the length. 123456 has six
    // digits, so that block starts #6123456, and an empty block is #10.
    EXPECT_EQ(ScpiResponse::block(""), "#10");
    EXPECT_EQ(ScpiResponse::block("\n"), "#11\n");
    EXPECT_EQ(ScpiResponse::block(std::string(10, 'x')), "#210" + std::string(10, 'x'));
    EXPECT_EQ(ScpiResponse::block(std::string(123456, 'x')).substr(0, 8), "#6123456");
}

TEST(ScpiResponseTest, RealBlockIsBigEndianUnlessSwapped)
{
    const std::vector<double> values{1.0, -2.5};
    const std::string normal("\x3F\xF0\0\0\0\0\0\0\xC0\x04\0\0\0\0\0\0", 16);
    const std::string swapped("\0\0\0\0\0\0\xF0\x3F\0\0\0\0\0\0\x04\xC0", 16);
    // #216 counts 16 bytes, eight for each double. The flag changes only the order of the bytes
    // within each value.
    EXPECT_EQ(ScpiResponse::realBlock(values, false), "#216" + normal);
    EXPECT_EQ(ScpiResponse::realBlock(values, true), "#216" + swapped);
    EXPECT_EQ(ScpiResponse::realBlock({}, false), "#10");
}

} // namespace
