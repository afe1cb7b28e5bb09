// The naive peer of the idle-cost measurement: a plain Qt window whose three labels a 100 ms timer sets.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "PeerTicker.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Idle peer");
    auto* layout = new QVBoxLayout(&window);
    auto* count = new QLabel("count", &window);
    auto* seconds = new QLabel("seconds", &window);
    auto* elapsed = new QLabel("elapsed", &window);
    for (QLabel* label : {count, seconds, elapsed})
        layout->addWidget(label);
    window.resize(217, 219);
    window.show();

    const PeerTicker ticker(count, seconds, elapsed, &window);
    return application.exec();
}
