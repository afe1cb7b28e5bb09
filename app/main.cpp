// The program entry: the command line, the application, the one window, and the event loop.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/CommandLine.h"
#include "app/Form1.h"
#include "app/SignalClose.h"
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
    const std::size_t slash = path.find_last_of('/');
    const std::string name = path.substr(slash + 1);
    // without /proc, where the shell found it: only --help's line about the manual uses it
    const std::string manual =
        manualCommand(programDirectory(slash == std::string::npos ? "./" : path.substr(0, slash + 1)), "qx580");
    const CommandLineOutcome outcome =
        readCommandLine({argv + (argc > 0 ? 1 : 0), argv + argc}, {name, simulatedDriverLibrary(), manual},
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
    // Qt gets its own options alone, which it takes out of this list as it reads them
    std::vector<char*> qtArgv{argc > 0 ? argv[0] : const_cast<char*>(path.c_str())};
    for (const std::string& argument : outcome.qtArguments)
        qtArgv.push_back(const_cast<char*>(argument.c_str()));
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    QApplication application(qtArgc, qtArgv.data());
    const SystemWallClock clock;
    // Qt finds the executable from the command line where there is no /proc.
    TForm1 form(programDirectory(QCoreApplication::applicationDirPath().toStdString() + "/"), clock,
                outcome.placedByQt);
    const SignalClose signalsClose(&form, name);
    form.show();
    return application.exec();
}
