// PeerTicker: the tick of both idle-cost peers, a 100 ms timer that formats and sets their three texts.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

// What a first attempt at such a display looks like: every tick formats and sets all three texts.
class PeerTicker final : public QTimer {
public:
    PeerTicker(QLabel* count, QLabel* seconds, QLabel* elapsed, QObject* parent) : QTimer(parent)
    {
        clock_.start();
        connect(this, &QTimer::timeout, this, [this, count, seconds, elapsed] {
            const qint64 ms = clock_.elapsed();
            count->setText(QString::number(ms * 100));
            seconds->setText(QString::number(static_cast<double>(ms) / 1000.0, 'f', 1));
            elapsed->setText(QString::number(static_cast<double>(clock_.elapsed()) / 1000.0, 'f', 1));
        });
        start(100);
    }

private:
    QElapsedTimer clock_;
};
