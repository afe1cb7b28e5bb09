// ScreenshotForm: the window on the simulated module with large values, for the screenshots: a clock
// moved on by 12345.6 s gives a 10-digit count and an internal time above 1000 s. "pause" pauses it,
// "help" opens the help beside it; "tree=FILE" writes, once the window is shown, what a screen reader is
// told of it, one line an element.
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "SteppedClock.h"
#include "TempDir.h"
#include "app/Form1.h"
#include "driver/sim/SimDriver.h"

namespace {

// Role, name, description, value, state and place of each element, its children indented beneath it.
void printTree(std::FILE* out, QAccessibleInterface* element, int depth)
{
    if (!element || !element->isValid())
        return;
    const QRect place = element->rect();
    const QAccessible::State state = element->state();
    quint64 stateBits = 0; // every flag at once
    static_assert(sizeof state <= sizeof stateBits);
    std::memcpy(&stateBits, &state, sizeof state);
    std::fprintf(out, "%*s%d \"%s\" \"%s\" \"%s\" state %llx at %d,%d %dx%d\n", depth * 2, "", element->role(),
                 qPrintable(element->text(QAccessible::Name)), qPrintable(element->text(QAccessible::Description)),
                 qPrintable(element->text(QAccessible::Value)), static_cast<unsigned long long>(stateBits),
                 place.x(), place.y(), place.width(), place.height());
    for (int i = 0; i < element->childCount(); ++i)
        printTree(out, element->child(i), depth + 1);
}

// Once the window is shown, framed and given the focus, so that every element's state is the one it keeps.
bool writeTree(QWidget& window, const std::string& file)
{
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed() && window.isActiveWindow()) &&
           waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    std::FILE* out = std::fopen(file.c_str(), "w");
    if (!out)
        return false;
    printTree(out, QAccessible::queryAccessibleInterface(&window), 0);
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    std::string shot, tree;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("tree="))
            tree = argument.substr(5);
        else
            shot = argument;
    }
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
    if (!tree.empty() && !writeTree(form, tree))
        return 1;
    return application.exec();
}
