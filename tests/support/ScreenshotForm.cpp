// ScreenshotForm: the window on the simulated module with large values, for the screenshots: a clock
// moved on by 12345.6 s gives a 10-digit count and an internal time above 1000 s. "pause" pauses it.
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <string>

#include "SteppedClock.h"
#include "TempDir.h"
#include "app/Form1.h"
#include "driver/sim/SimDriver.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    SteppedClock clock;
    SimDriver::replaceBench(std::make_unique<SimBench>(clock));
    SimDriver::bench().addModule(SimDriver::bench().lpt1(), 132);
    const TempDir dir; // a settings file of its own, left behind nowhere
    TForm1 form(dir.directory(), clock);
    clock.advance(std::chrono::milliseconds(12345600));
    form.Timer1Timer();
    if (argc > 1 && std::string(argv[1]) == "pause")
        form.Pause1Click();
    form.show();
    return application.exec();
}
