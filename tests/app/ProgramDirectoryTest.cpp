// The program's directory from the kernel's link to the executable, and the fallback without it.
#include <gtest/gtest.h>

#include <unistd.h>

#include "TempDir.h"
#include "app/ProgramDirectory.h"

TEST(ProgramDirectory, FromTheLinkElseTheFallback)
{
    TempDir dir;
    const std::string link = dir.file("exe");
    const std::string regular = dir.file("regular");
    ASSERT_EQ(::symlink("/opt/qx580/bin/qx580", link.c_str()), 0);
    writeFile(regular, "not a link");
    struct Case {
        std::string selfLink;
        std::string directory;
    };
    const Case cases[] = {
        {link, "/opt/qx580/bin/"},
        {dir.file("missing"), "/fallback/"}, // no /proc
        {regular, "/fallback/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(programDirectory("/fallback/", c.selfLink.c_str()), c.directory) << c.selfLink;
}
