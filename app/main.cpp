// The program entry: the command line, the application, the one window, and the event loop.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/CommandLine.h"
#include "app/Form1.h"
#include "app/InterruptClose.h"
#include "port/VicPort.h"
#include "settings/ProgramDirectory.h"
#include "startup/StandardDescriptors.h"
#include "measure/WallClock.h"

int main(int argc, char* argv[])
{
    // before anything is opened: the printer port's device must never become standard error
    if (!openStandardDescriptors())
        return 1;
    const std::string path = argc > 0 ? argv[0] : "qx580";
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const CommandLineOutcome outcome =
        readCommandLine({argv + (argc > 0 ? 1 : 0), argv + argc}, {name, simulatedDriverLibrary()},
                        {std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")});
    // stdio rather than iostreams: their start-up alone keeps a quarter megabyte of the C++ library resident
    std::fputs(outcome.standardOutput.c_str(), stdout);
    std::fputs(outcome.standardError.c_str(), stderr);
    if (!outcome.openWindow)
        return outcome.exitCode;

    // Under X the window sends its few changed pixels a tick over the connection itself: through shared
    // memory each repaint waits for a round trip to the server, which wakes two threads more a tick.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    int qtArgc = 1; // every argument has been read above; Qt gets none of its own
    QApplication application(qtArgc, argv);
    const SystemWallClock clock;
    // Qt finds the executable from the command line where there is no /proc.
    TForm1 form(programDirectory(QCoreApplication::applicationDirPath().toStdString() + "/"), clock);
    const InterruptClose interruptCloses(&form);
    form.show();
    return application.exec();
}
