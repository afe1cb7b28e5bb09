// NoPortsScreenshotForm: for the screenshots, the window on the Linux driver library of a machine with no
// printer ports and none of their drivers loaded, as a newcomer without hardware sees qx580: the fake
// kernel has no ppdev device and lists no port.
#include <QApplication>
#include <iostream>

#include "SimKernel.h"
#include "SimKernelDriver.h"
#include "SteppedClock.h"
#include "TempDir.h"
#include "app/Form1.h"
#include "driver/linux/LinuxPorts.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    SteppedClock clock;
    SimKernel kernel;
    const TempDir dir; // a settings file of its own, and no /proc/sys/dev/parport
    LinuxPorts ports{kernel, {dir.file("parport"), "/dev"}, std::cerr};
    SimKernelDriver::use(&ports);
    const int status = [&] {
        TForm1 form(dir.directory(), clock);
        form.Timer1Timer();
        form.show();
        return application.exec();
    }();
    SimKernelDriver::use(nullptr);
    return status;
}
