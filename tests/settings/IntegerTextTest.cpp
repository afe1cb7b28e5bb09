// The integer text grammar: decimal with a sign, hexadecimal after its prefixes, nothing after.
#include <gtest/gtest.h>

#include <optional>

#include "settings/IntegerText.h"

TEST(IntegerText, AcceptedTexts)
{
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // Leading zeros stay decimal, so "010" is 10. Hexadecimal reads as 32 unsigned bits, so
    // "$FFFFFFFF" is -1 and "0x80000000" is INT32_MIN. Zeros before the digits do not count toward
    // that width, so "$00000000FF" is 255.
    const Case cases[] = {
        {"132", 132},        {"0x10", 16},        {"0X10", 16},         {"$10", 16},
        {"x10", 16},         {"X10", 16},         {"$1f", 31},          {"+7", 7},
        {"007", 7},          {"010", 10},         {"-0", 0},            {"   42", 42},
        {"-1", -1},          {"$FFFFFFFF", -1},   {"$00000000FF", 255}, {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},               {"0", 0},             {"$7fffffff", 2147483647},
        {"0x80000000", INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseIntegerText(c.text), std::optional<std::int32_t>(c.value)) << '"' << c.text << '"';
}

TEST(IntegerText, RejectedTexts)
{
    // Only leading spaces are skipped, so a tab or a trailing blank fails. A sign may neither
    // precede a hexadecimal prefix nor stand apart from its digits. A value one past either bound
    // fails rather than wraps.
    for (const char* text : {"", "   ", "+", "-", "0x", "$", "x", "-$10", "+$10", "- 7", "+ 7", "12abc", "42 ",
                             "2147483648", "-2147483649", "$100000000", "0x123456789", "1.5", "\t7", "0x-1",
                             "$ 1", "$g", "1e3", "99999999999999999999"})
        EXPECT_EQ(parseIntegerText(text), std::nullopt) << '"' << text << '"';
}
