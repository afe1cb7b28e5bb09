// SignalClose: the three signals through a self-pipe into the window's unattended close and the loop's end.
#include "app/SignalClose.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "app/Form1.h"
#include "settings/SettingsWriteError.h"

namespace {

constexpr int Closing[] = {SIGINT, SIGTERM, SIGHUP};

int pipeEnds[2] = {-1, -1};

void onSignal(int signal)
{
    // a full pipe's EAGAIN must not reach the code that the signal interrupted
    const int interrupted = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = interrupted;
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "SIGHUP";
    }
}

// One line: the program, the signal, and the save's error with the system's reason where it has one.
std::string unsavedLine(const std::string& program, int signal, const std::exception& error)
{
    std::string line = program + ": ended by " + signalName(signal) + " without saving the settings: " + error.what();
    if (const auto* write = dynamic_cast<const SettingsWriteError*>(&error))
        line += ": " + write->cause();
    return line + "\n";
}

} // namespace

SignalClose::SignalClose(TForm1* window, std::string program)
    : QObject(window), window_(window), program_(std::move(program))
{
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals then end the program as they do by default, without a save
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        const ssize_t got = ::read(pipeEnds[0], bytes, sizeof bytes);
        while (::read(pipeEnds[0], bytes + 1, sizeof bytes - 1) > 0) {
        }
        if (got > 0)
            closeAt(static_cast<unsigned char>(bytes[0]));
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(Closing); ++i) {
        sigaction(Closing[i], nullptr, &previous_[i]);
        // started under nohup: the user asked for the program to outlive its terminal
        if (Closing[i] == SIGHUP && previous_[i].sa_handler == SIG_IGN)
            continue;
        sigaction(Closing[i], &action, nullptr);
    }
}

SignalClose::~SignalClose()
{
    if (!notifier_)
        return;
    for (std::size_t i = 0; i < std::size(Closing); ++i)
        sigaction(Closing[i], &previous_[i], nullptr);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void SignalClose::closeAt(int signal)
{
    int status = 0;
    try {
        window_->closeUnattended();
    } catch (const std::exception& error) {
        std::fputs(unsavedLine(program_, signal, error).c_str(), stderr);
        status = 1;
    }
    // every loop ends, also that of a box that is open, which nobody may be there to close
    QCoreApplication::exit(status);
}
