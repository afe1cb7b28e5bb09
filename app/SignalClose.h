// InterruptClose: Ctrl+C (SIGINT) in the terminal that started the program is a close request, as Exit is.
#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

// A signal handler may do almost nothing, so it only writes a byte to a pipe; the event loop reads it
// and asks the window to close, which runs the normal shut-down with its save.
class InterruptClose final : public QObject {
    Q_OBJECT
public:
    explicit InterruptClose(QWidget* window);
    ~InterruptClose() override;

private:
    QSocketNotifier* notifier_ = nullptr;
};
