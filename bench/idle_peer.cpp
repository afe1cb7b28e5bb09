// The naive peer of the idle-cost measurement: a plain Qt window whose three labels a 100 ms timer sets.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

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

    // What a first attempt at such a display looks like: every tick formats and sets all three texts.
    QElapsedTimer clock;
    clock.start();
    QTimer timer(&window);
    QObject::connect(&timer, &QTimer::timeout, &window, [&] {
        const qint64 ms = clock.elapsed();
        count->setText(QString::number(ms * 100));
        seconds->setText(QString::number(static_cast<double>(ms) / 1000.0, 'f', 1));
        elapsed->setText(QString::number(static_cast<double>(clock.elapsed()) / 1000.0, 'f', 1));
    });
    timer.start(100);
    return application.exec();
}
