// The texts of the error box: the full stop rule and the application title from the executable's name.
#include <gtest/gtest.h>

#include "app/ErrorBox.h"

// A full stop is added unless the text already ends in '.', '!' or ','. So "end/" and "count 9"
// gain one, and the empty text stays empty. The final case checks that a non-ASCII last letter
// also gains one.
TEST(ErrorBox, FullStopFollowsTextsEndingAfterDotByteByByte)
{
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"Unable to write to /opt/qx/qx580.ini", "Unable to write to /opt/qx/qx580.ini."},
        {"Not enough timers available", "Not enough timers available."},
        {"Done.", "Done."},     {"Really!", "Really!"}, {"list,", "list,"}, {"end/", "end/."},
        {"count 9", "count 9."}, {"", ""},              {"caf\u00e9", "caf\u00e9."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorBoxText(c.message), c.shown);
}

// The title is the last path component cut at its first dot, so dots in directories are ignored
// and ".hidden" gives an empty title. Capitalised names keep the first letter and lower the rest,
// as "QX580.EXE" gives "Qx580", while "qx580" stays as it is.
TEST(ErrorBox, ApplicationTitleFromTheExecutableName)
{
    struct Case {
        const char* path;
        const char* title;
    };
    const Case cases[] = {
        {"/usr/local/bin/qx580-sim", "qx580-sim"}, {"/opt/QX580.EXE", "Qx580"},  {"/a.b/TIMER.v2.bin", "Timer"},
        {"qx580", "qx580"},                        {"/x/MixedCase", "Mixedcase"}, {"/x/.hidden", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applicationTitle(c.path), c.title) << c.path;
}
