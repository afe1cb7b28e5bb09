// ScreenshotForm: the window on the simulated module with large values, for the screenshots: a clock
// moved on by 12345.6 s gives a 10-digit count and an internal time above 1000 s. "pause" pauses it,
// "help" opens the help beside it.
#include <QApplication>
#include <QFile>
#include <chrono>
#include <string>

#include "SteppedClock.h"
#include "TempDir.h"
#include "app/Form1.h"
#include "driver/sim/SimDriver.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const std::string shot = argc > 1 ? argv[1] : "";
    SteppedClock clock;
    SimDriver::replaceBench(std::make_unique<SimBench>(clock));
    SimDriver::bench().addModule(SimDriver::bench().lpt1(), 132);
    const TempDir dir; // a settings file of its own, left behind nowhere
    // The help of the build, beside its programs, where the window of a build folder finds it.
    QFile::copy(QCoreApplication::applicationDirPath() + "/../qx580.hlp", QString::fromStdString(dir.file("qx580.hlp")));
    TForm1 form(dir.directory(), clock);
    clock.advance(std::chrono::milliseconds(12345600));
    form.Timer1Timer();
    if (shot == "pause")
        form.Pause1Click();
    form.show();
    if (shot == "help")
        form.Helpindex1Click();
    return application.exec();
}
