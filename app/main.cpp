// The program entry: the application, the one window, and the event loop.
#include <QApplication>

#include "app/Form1.h"
#include "app/InterruptClose.h"
#include "app/ProgramDirectory.h"
#include "measure/WallClock.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const SystemWallClock clock;
    // Qt finds the executable from the command line where there is no /proc.
    TForm1 form(programDirectory(QCoreApplication::applicationDirPath().toStdString() + "/"), clock);
    const InterruptClose interruptCloses(&form);
    form.show();
    return application.exec();
}
