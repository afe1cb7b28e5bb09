// The same-controls peer of the idle-cost measurement: a plain Qt window with the program's controls
// (menu, port list, address box, three buttons, three framed panels, the nine labels, status bar), laid
// out by Qt layouts, whose three value labels a 100 ms timer sets.
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "PeerTicker.h"

namespace {

// Each panel is a sunken framed box owned by its parent widget, which deletes it with itself.
QFrame* panel(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return frame;
}

} // namespace

int main(int argc, char* argv[])
{
    // Qt takes its own options out of the peer's whole command line.
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Controls peer");

    QMenu* file = window.menuBar()->addMenu("&File");
    file->addAction("&Run");
    file->addAction("&Pause");
    file->addSeparator();
    // Exit closes the window, and with the last window closed Qt's loop ends, so exec returns.
    QObject::connect(file->addAction("&Exit"), &QAction::triggered, &window, &QWidget::close);
    QMenu* help = window.menuBar()->addMenu("&Help");
    help->addAction("&Help index");
    help->addAction("&Find address");

    // One grid carries the client area: setup across both columns in row 0, the reading panel over
    // rows 1 and 2 of column 0, the buttons in row 1 of column 1, and the internal panel and Reset
    // in row 3.
    auto* client = new QWidget(&window);
    auto* grid = new QGridLayout(client);
    window.setCentralWidget(client);

    QFrame* setup = panel(client);
    auto* setupLayout = new QFormLayout(setup);
    auto* port = new QComboBox(setup);
    port->addItems({"LPT 1", "LPT 2"});
    setupLayout->addRow(new QLabel("Output port:", setup), port);
    setupLayout->addRow(new QLabel("Module address:", setup), new QLineEdit("0", setup));
    grid->addWidget(setup, 0, 0, 1, 2);

    QFrame* reading = panel(client);
    auto* readingLayout = new QFormLayout(reading);
    // The title is a row of its own across the form, set in the label's font made bold.
    auto* title = new QLabel("Read counter", reading);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    readingLayout->addRow(title);
    auto* count = new QLabel("count", reading);
    auto* seconds = new QLabel("seconds", reading);
    readingLayout->addRow(new QLabel("Counter:", reading), count);
    readingLayout->addRow(new QLabel("Time [s]", reading), seconds);
    grid->addWidget(reading, 1, 0, 2, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(new QPushButton("&Start", client));
    buttons->addWidget(new QPushButton("S&top", client));
    grid->addLayout(buttons, 1, 1);

    QFrame* internal = panel(client);
    auto* internalLayout = new QFormLayout(internal);
    auto* elapsed = new QLabel("elapsed", internal);
    internalLayout->addRow(new QLabel("Internal time [s]", internal), elapsed);
    grid->addWidget(internal, 3, 0);
    grid->addWidget(new QPushButton("&Reset", client), 3, 1);

    window.statusBar()->showMessage("LPT1: ready");
    // The window is sized before it is shown, so its first frame is drawn at this size.
    window.resize(217, 219);
    window.show();

    // The ticker starts its 100 ms timer as it is built, but the texts change only once exec runs
    // the loop; declared after the window, it is destroyed first and leaves the window's children
    // then.
    const PeerTicker ticker(count, seconds, elapsed, &window);
    return application.exec();
}
