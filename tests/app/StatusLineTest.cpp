// StatusLine: a driver's long line at every width of the bar, and the short forms of the lines it gets.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

#include "app/StatusLine.h"

namespace {

// The cause, its cure with a command in parentheses, and the note that no module answers are
// separated by semicolons. The same line serves the width test and the short-form table.
const char* const NoDevice = "LPT1: /dev/parport0 does not exist; load the printer port drivers "
                             "(sudo modprobe -a parport_pc ppdev); reads give 0xFF; no module answers";

struct ShortCase {
    const char* name;
    const char* line;
    const char* shortForm;
};

// Printing only the name keeps gtest's messages about a failing row short.
std::ostream& operator<<(std::ostream& out, const ShortCase& c) { return out << c.name; }

class StatusLineShortForms : public ::testing::TestWithParam<ShortCase> {};

} // namespace

TEST_P(StatusLineShortForms, KeepTheCauseAndPointToTheHelp)
{
    EXPECT_EQ(StatusLine::shortForm(GetParam().line), GetParam().shortForm);
}

// From the rows: the text before the first ";" is kept, and " (see Help)" is added only when
// something after it was dropped. A line without ";" comes back unchanged, and an empty line stays
// empty.
INSTANTIATE_TEST_SUITE_P(Table, StatusLineShortForms, ::testing::Values(
    ShortCase{"CauseAndCure", "LPT1: /dev/parport0: permission denied; add your user to the group lp "
                              "(sudo usermod -aG lp $USER), then log out and in again; reads give 0xFF",
              "LPT1: /dev/parport0: permission denied (see Help)"},
    ShortCase{"CauseCureAndSilence", NoDevice, "LPT1: /dev/parport0 does not exist (see Help)"},
    ShortCase{"DeviceAlone", "LPT1: /dev/parport0", "LPT1: /dev/parport0"},
    ShortCase{"DeviceAndSilence", "Simulated printer ports; no module answers", "Simulated printer ports (see Help)"},
    ShortCase{"SilenceAlone", "no module answers", "no module answers"},
    ShortCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<ShortCase>& info) { return std::string(info.param.name); });

TEST(StatusLine, OneLineAtEveryWidthAndTheWholeLineForTheReader)
{
    QWidget bar;
    auto* status = new StatusLine(&bar);
    status->setLine(NoDevice);
    bar.resize(1000, 40);
    bar.show(); // a hidden label hears of its size only once shown
    // Measured once the label is shown, then used as the height at every width below.
    const int oneLine = status->sizeHint().height();
    const int whole = status->fontMetrics().horizontalAdvance(NoDevice);
    // Steps of 7 px from 40 up to 40 past the whole line's width, so the loop crosses all four
    // ranges tested below.
    for (int width = 40; width <= whole + 40; width += 7) {
        SCOPED_TRACE(width);
        status->resize(width, oneLine);
        const QString shown = status->text();
        EXPECT_LE(status->fontMetrics().horizontalAdvance(shown), width);
        EXPECT_EQ(status->sizeHint().height(), oneLine) << "never wraps";
        EXPECT_TRUE(shown.contains("(sudo modprobe -a parport_pc ppdev)") || !shown.contains("sudo"))
            << "a command whole or not at all: " << shown.toStdString();
        // What is shown depends on the width: the whole line if it fits, else the short form if
        // that fits, else the cause cut with an ellipsis while " (see Help)" stays, else any text
        // with an ellipsis.
        if (width >= whole)
            EXPECT_EQ(shown, NoDevice);
        else if (width >= status->fontMetrics().horizontalAdvance(QString::fromStdString(StatusLine::shortForm(NoDevice))))
            EXPECT_EQ(shown.toStdString(), StatusLine::shortForm(NoDevice));
        else if (width >= status->fontMetrics().horizontalAdvance("LPT1… (see Help)"))
            EXPECT_TRUE(shown.startsWith("LPT1") && shown.endsWith(QString::fromUtf8("\u2026 (see Help)")))
                << "the cause cut, not the pointer to its cure: " << shown.toStdString();
        else
            EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        // Whatever the width, the tooltip holds the whole line and then the pointer to help.
        EXPECT_EQ(status->toolTip().toStdString(),
                  std::string(NoDevice) + "\nSee Help (F1), or run qx580ctl-sim doctor in a terminal: it checks the "
                                          "setup step by step.")
            << "the whole line, and the doctor of the command line on the same (here the simulated) library";
        // Screen readers get the whole line as the description, not the shortened text.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(status)->text(QAccessible::Description), NoDevice);
    }
}

TEST(StatusLine, ANewLineShowsAtOnceAndTheWindowKeepsItsSize)
{
    QMainWindow window;
    auto* status = new StatusLine(window.statusBar());
    window.statusBar()->addWidget(status, 1);
    window.setCentralWidget(new QWidget(&window));
    // The short line is set before the window is shown.
    status->setLine("LPT2: /dev/parport1");
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(status->text(), "LPT2: /dev/parport1");
    const int barHeight = window.statusBar()->height();
    // The long line must be shortened at once to the width the label already has, without waiting
    // for a resize.
    status->setLine(NoDevice);
    EXPECT_EQ(status->text().toStdString(), StatusLine::shortForm(NoDevice)) << "at once, at the width it has";
    QCoreApplication::sendPostedEvents(); // where a layout request would be handled
    // After a pending layout request is handled, neither the window nor the status bar may have
    // grown for the long line.
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(window.statusBar()->height(), barHeight);
}
