// Measures the real intervals between the poll ticks of the running window: mean and spread.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <vector>

#include "DemoWindow.h"

int main(int argc, char* argv[])
{
    // The run length in seconds comes from the first argument, 30 by default.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    // A platform set by the caller is kept; offscreen is only the fallback.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    DemoWindow window;
    TForm1& form = window.form;

    QElapsedTimer elapsed;
    std::vector<double> intervalsMs;
    qint64 last = -1;
    auto* timer1 = form.findChild<QTimer*>("Timer1");
    // This second slot on the form's own timer stamps each tick; the first tick only sets last, so
    // N ticks give N - 1 intervals.
    QObject::connect(timer1, &QTimer::timeout, &form, [&] {
        const qint64 now = elapsed.nsecsElapsed();
        if (last >= 0)
            intervalsMs.push_back(static_cast<double>(now - last) / 1e6);
        last = now;
    });
    elapsed.start();
    QTimer::singleShot(seconds * 1000, &application, &QApplication::quit);
    application.exec();

    // min starts far above any real interval, so the first one replaces it.
    double sum = 0, min = 1e9, max = 0;
    for (double ms : intervalsMs) {
        sum += ms;
        min = std::min(min, ms);
        max = std::max(max, ms);
    }
    const double mean = sum / static_cast<double>(intervalsMs.size());
    double squares = 0;
    for (double ms : intervalsMs)
        squares += (ms - mean) * (ms - mean);
    // Population standard deviation: the squared deviations are divided by the count, not by the
    // count less one.
    const double spread = std::sqrt(squares / static_cast<double>(intervalsMs.size()));
    std::printf("tick intervals over %d s: %zu intervals, mean %.3f ms, standard deviation %.3f ms, "
                "min %.3f ms, max %.3f ms\n",
                seconds, intervalsMs.size(), mean, spread, min, max);
    return 0;
}
