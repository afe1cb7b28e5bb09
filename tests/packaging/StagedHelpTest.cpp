// The staged install's Help index: the window of an installed copy finds the help file in the prefix's
// data folder, not beside the executable, with its troubleshooting section.
#include <gmock/gmock.h>

#include <QAction>
#include <QTextBrowser>
#include <cstdlib>
#include <fstream>

#include "SteppedClock.h"
#include "TempDir.h"
#include "app/Form1.h"
#include "settings/ProgramDirectory.h"
#include "driver/sim/SimDriver.h"

TEST(StagedHelpTest, HelpIndexFindsTheInstalledHelpFile)
{
    TempDir config; // an installed copy reads its settings from here, never from the tester's own
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    SteppedClock clock;
    SimDriver::replaceBench(std::make_unique<SimBench>(clock));
    const std::string stagedBin = std::string(STAGE) + installedProgramDirectory();
    ASSERT_FALSE(std::filesystem::exists(stagedBin + "qx580.hlp")) << "the help is to be in the data folder";

    TForm1 form(stagedBin, clock);
    form.findChild<QAction*>("Helpindex1")->trigger();
    auto* browser = form.findChild<QTextBrowser*>("HelpBrowser");
    ASSERT_NE(browser, nullptr);
    const std::string shown = browser->toPlainText().toStdString();
    EXPECT_THAT(shown, ::testing::HasSubstr("Finding a module"));
    EXPECT_THAT(shown, ::testing::Not(::testing::HasSubstr("cannot be found")));

    // The troubleshooting section has every cause of the table: "| `the line says` | what to do |".
    std::ifstream table(CAUSES_TABLE);
    int causes = 0;
    for (std::string row; std::getline(table, row);) {
        if (!row.starts_with("| `"))
            continue;
        ++causes;
        const std::string says = row.substr(3, row.find('`', 3) - 3);
        EXPECT_THAT(shown, ::testing::HasSubstr(says));
    }
    EXPECT_GT(causes, 0) << CAUSES_TABLE;
}
