// The window's status bar on the Linux driver library, whose kernel is the fake one over simulated ports.
#include <gmock/gmock.h>

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <cerrno>
#include <functional>
#include <sstream>

#include "BoxCloser.h"
#include "FakeKernelPorts.h"
#include "SteppedClock.h"
#include "TempDir.h"
#include "app/Form1.h"
#include "app/StatusLine.h"

using ::testing::HasSubstr;

namespace {

// A module at base 132 is wired to each of the two simulated ports, so either port can answer once
// its device opens.
class Form1LinuxStatusTest : public ::testing::Test {
protected:
    Form1LinuxStatusTest()
    {
        fake.bench.addModule(fake.bench.lpt1(), 132);
        fake.bench.addModule(fake.bench.lpt2(), 132);
    }
    // The window goes first, while the fake kernel and the clock it was built on still exist.
    ~Form1LinuxStatusTest() override { form.reset(); }

    StatusLine* statusLine() const { return form->findChild<StatusLine*>("StatusText"); }
    // The whole line, which the tooltip and a screen reader give where the bar shows its short form.
    std::string status() const { return statusLine()->line().toStdString(); }
    // Sets the combo box's entry, then runs the window's change handler itself.
    void choosePort(int entry)
    {
        form->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(entry);
        form->ComboBox1Change();
    }

    TempDir dir;
    SteppedClock clock;
    FakeKernelPorts fake{clock};
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(Form1LinuxStatusTest, ShowsTheDriversCauseAndFollowsTheChosenPort)
{
    struct Case {
        const char* name;
        std::function<void(SimKernel::Device&)> breakIt;
        const char* cause;
    };
    // Each case breaks /dev/parport0 in one way: open fails with EACCES, open fails with ENOENT,
    // or the device is held.
    const Case cases[] = {
        {"not in group lp", [](SimKernel::Device& d) { d.openError = EACCES; }, "permission denied; add your user to the group lp"},
        {"ppdev not loaded", [](SimKernel::Device& d) { d.openError = ENOENT; }, "modprobe -a parport_pc ppdev"},
        {"held by a program", [](SimKernel::Device& d) { d.held = true; }, "is held by another program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        fake.errors.str("");
        // The device entry is reset to its defaults before it is pointed at LPT1, so no fault set
        // by the previous case carries over.
        fake.kernel.devices["/dev/parport0"] = {};
        fake.kernel.devices["/dev/parport0"].port = &fake.bench.lpt1();
        c.breakIt(fake.kernel.devices["/dev/parport0"]);
        fake.kernel.clock += std::chrono::seconds(1); // past any wait that the last case left
        // A new window for each case, so each cause is met at the first claim of a fresh start.
        form = std::make_unique<TForm1>(dir.directory(), clock);
        form->show();

        form->Timer1Timer(); // a port that another device holds shows so at its first claim
        const std::string line = status();
        EXPECT_THAT(line, HasSubstr("LPT1: /dev/parport0"));
        EXPECT_THAT(line, HasSubstr(c.cause));
        EXPECT_THAT(line, ::testing::EndsWith("; no module answers"));
        // The line without its "; no module answers" ending must also appear on standard error, so
        // the bar and the terminal give the same cause.
        EXPECT_THAT(fake.errors.str(), HasSubstr(line.substr(0, line.size() - std::string("; no module answers").size())))
            << "the same cause as on standard error";
        const QString shown = statusLine()->text();
        // The bar shows a short form at its drawn width: it begins with the port, ends with " (see
        // Help)", and leaves out the longer advice of the full line.
        EXPECT_TRUE(shown.startsWith("LPT1: ") && shown.endsWith(" (see Help)") &&
                    !shown.contains("sudo") && !shown.contains("0xFF"))
            << "the cause in its short form at the drawn width: " << shown.toStdString();
        // The tooltip is built from the whole line and names qx580ctl, the tool for the real
        // ports' library.
        EXPECT_EQ(statusLine()->toolTip().toStdString(), StatusLine::toolTipOf(status(), "qx580ctl"))
            << "on the real ports' library the doctor of qx580ctl";
        const QSize size = form->size();
        auto* scroll = form->findChild<QScrollArea*>("ClientArea");
        // Neither scroll bar shows, so a long status line did not take room from the controls.
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible() || scroll->verticalScrollBar()->isVisible())
            << "the controls keep their room";

        choosePort(1);
        // On LPT2 the device opens, so the line is just the port and its device. The window keeps
        // the size it had with the long line.
        EXPECT_EQ(status(), "LPT2: /dev/parport1");
        EXPECT_EQ(statusLine()->text(), "LPT2: /dev/parport1");
        EXPECT_EQ(form->size(), size) << "the window keeps its size for a short line and a long one";
        // A tick on LPT2 reaches the module at 132, so no "no module answers" is appended.
        form->Timer1Timer();
        EXPECT_EQ(status(), "LPT2: /dev/parport1") << "the module at 132 answers on LPT2";
    }
}

TEST_F(Form1LinuxStatusTest, ATickEachButtonAndASearchClaimThePortOnce)
{
    form = std::make_unique<TForm1>(dir.directory(), clock);
    // Pausing keeps the timer from ticking while the search's box is open. Such a tick would add a
    // claim and break the count of one.
    form->Pause1Click(); // no tick of the timer's own beneath the search's box
    const struct {
        const char* action;
        void (TForm1::*handler)();
    } actions[] = {{"tick", &TForm1::Timer1Timer},
                   {"Start", &TForm1::Button1Click},
                   {"Stop", &TForm1::Button2Click},
                   {"Reset", &TForm1::Button3Click},
                   {"search", &TForm1::Findaddress1Click}};
    for (const auto& action : actions) {
        SCOPED_TRACE(action.action);
        const int before = fake.kernel.claimsMade();
        BoxCloser closer;
        (form.get()->*action.handler)();
        // The difference in claims made before and after the handler counts the claims made by
        // this action alone.
        EXPECT_EQ(fake.kernel.claimsMade() - before, 1);
    }
    // After every action the line is the bare port and device, with no cause and no unanswered
    // module.
    EXPECT_EQ(status(), "LPT1: /dev/parport0");
}
