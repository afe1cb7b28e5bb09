// SignalClose: Ctrl+C (SIGINT), SIGTERM and SIGHUP end the program through the window's close with the save, as Exit does.
#pragma once

#include <QObject>
#include <csignal>
#include <string>

class QSocketNotifier;
class TForm1;

// A signal handler may do almost nothing, so it only writes the signal's number to a pipe; the event
// loop reads it and runs the window's close. A signal comes from a terminal, a logout or a shutdown,
// where nobody may be there to answer a box: a save that fails then ends the program all the same, with
// one line on standard error, status 1.
class SignalClose final : public QObject {
    Q_OBJECT
public:
    // `program` names the program in that line.
    SignalClose(TForm1* window, std::string program);
    ~SignalClose() override;

private:
    void closeAt(int signal);

    TForm1* window_;
    const std::string program_;
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction previous_[3] {};
};
