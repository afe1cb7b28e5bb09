// The count, module time and internal time texts.
#include <gtest/gtest.h>

#include <cmath>

#include "CommaLocale.h"
#include "measure/DisplayTexts.h"

// The bytes are the count, lowest first. Module time is the count divided by 100000 and rounded to
// one decimal, so 4999 shows 0.0 and 5000 shows 0.1.
TEST(DisplayTexts, CountAndModuleTimeFromTheFourBytes)
{
    struct Case {
        std::uint8_t b0, b1, b2, b3;
        const char* count;
        const char* moduleTime;
    };
    const Case cases[] = {
        {0x00, 0x00, 0x00, 0x00, "0", "0.0"},
        {0x87, 0x13, 0x00, 0x00, "4999", "0.0"},
        {0x88, 0x13, 0x00, 0x00, "5000", "0.1"},
        {0x98, 0x3A, 0x00, 0x00, "15000", "0.2"},
        {0xA0, 0x86, 0x01, 0x00, "100000", "1.0"},
        {0x00, 0x00, 0x00, 0x80, "2147483648", "21474.8"},
        {0xFF, 0xFF, 0xFF, 0xFF, "4294967295", "42949.7"},
    };
    for (const Case& c : cases) {
        // b3 is widened before its shift, because 0x80 promoted to int and shifted by 24 would not
        // fit in an int.
        const std::uint32_t count = c.b0 | c.b1 << 8 | c.b2 << 16 | static_cast<std::uint32_t>(c.b3) << 24;
        EXPECT_EQ(countText(count), c.count);
        EXPECT_EQ(moduleTimeText(count), c.moduleTime) << c.count;
    }
}

TEST(DisplayTexts, SecondsRoundHalvesAwayFromZeroAndKeepTheSign)
{
    struct Case {
        double seconds;
        std::string text;
    };
    // A half rounds away from zero only when the stored double is exactly a half, as with 2.25 and
    // 0.25. The values 0.15, 0.35 and 9.95 are stored just below the half and round down, and
    // -0.04 keeps its minus sign.
    const Case cases[] = {
        {0.0, "0.0"},         {2.25, "2.3"},       {-0.25, "-0.3"},      {-0.04, "-0.0"},
        {86399.999, "86400.0"}, {0.05, "0.1"},     {0.15, "0.1"}, // 0.15 is stored just below the half
        {9.95, "9.9"},        {0.95, "0.9"},       {99.96, "100.0"},     {-86385.0, "-86385.0"},
        {1e-300, "0.0"},      {123456789.75, "123456789.8"},
        {std::nextafter(0.25, 0.0), "0.2"}, {0.35, "0.3"}, // 0.35 is stored just below the half too
        {999999999999999.9, "999999999999999.9"},          // stored as ...999.875
        {1e15 + 0.25, "1000000000000000.3"},               // exact; from here on the long form
        {-1e15 - 0.25, "-1000000000000000.3"},  {0x1p60, "1152921504606846976.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(secondsText(c.seconds), c.text) << c.seconds;
}

TEST(DisplayTexts, DecimalPointIsAFullStopWhateverTheLocale)
{
    // Switches the process to a locale with a comma decimal separator, and skips the test where
    // that locale cannot be made.
    const CommaLocale locale;
    if (!locale.set())
        GTEST_SKIP() << "localedef or the de_DE locale source is missing (Debian package locales)";
    EXPECT_EQ(secondsText(1234.5), "1234.5");
    EXPECT_EQ(secondsText(-0.25), "-0.3");
    EXPECT_EQ(moduleTimeText(123456789), "1234.6");
}
