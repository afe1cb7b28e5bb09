// qx580-vm-window: the window as built, on the kernel's own ppdev inside the test VM, its ticks timed
// while another program holds its port for a while.
// Usage: qx580-vm-window PROGRAM_DIR SECONDS HOLD_AT_MS HOLDER...   (PROGRAM_DIR/qx580.ini names the port)
// The holder starts with the window and holds once a line comes on its standard input, so that its own
// start, slow under emulation, falls before the ticks that are timed.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <chrono>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "StderrCapture.h"
#include "VmChecks.h"
#include "app/Form1.h"
#include "measure/WallClock.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The moments at which the poll timer's ticks begin, before the window's handler runs.
class TickStarts final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            starts.push_back(Clock::now());
        return QObject::eventFilter(watched, event);
    }
    std::vector<Clock::time_point> starts;
};

double milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

// The holder, started at once and waiting for its cue on standard input; `cue` is the pipe's end that
// gives it, -1 where there is none. The holder's process id, or -1.
pid_t startHolder(std::vector<char*>& holder, int& cue)
{
    int pipe[2];
    cue = -1;
    if (::pipe(pipe) != 0)
        return -1;
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe[1]);
    if (posix_spawn(&pid, holder[0], &actions, nullptr, holder.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[0]);
    cue = pipe[1];
    return pid;
}

// One line while the holder, a program that is not of this library, had the port open through ppdev,
// then one "works again".
void checkHeldLine(const std::string& errors, bool holderRan)
{
    const auto held = linesWith(errors, "LPT2: /dev/parport1 is open in another program through ppdev");
    const auto again = linesWith(errors, "LPT2: /dev/parport1 works again");
    const bool inOrder = held.size() == 1 && again.size() == 1 && errors.find(held[0]) < errors.find(again[0]);
    check("held-line", holderRan && inOrder,
          inOrder ? held[0] + ", then " + again[0] : "standard error \"" + errors + "\"");
}

// Under emulation a tick whose claim was given up costs the kernel tens of milliseconds more (the ppdev
// device is registered and unregistered), and its new status line a repaint; so a few ticks may start
// late, and the pace is judged over all of them from `timedFrom` on.
void checkTickPace(const std::vector<Clock::time_point>& starts, const std::vector<Clock::time_point>& ends,
                   Clock::time_point timedFrom)
{
    double shortest = 1e9, longest = 0, slowest = 0, sum = 0;
    std::size_t timed = 0, onPace = 0;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        if (starts[i - 1] < timedFrom)
            continue;
        const double interval = milliseconds(starts[i] - starts[i - 1]);
        shortest = std::min(shortest, interval);
        longest = std::max(longest, interval);
        sum += interval;
        onPace += std::abs(interval - 100) <= 20 ? 1 : 0;
        if (i < ends.size())
            slowest = std::max(slowest, milliseconds(ends[i] - starts[i]));
        ++timed;
    }
    const double mean = timed ? sum / static_cast<double>(timed) : 0;
    check("held-ticks", timed > 10 && onPace * 10 >= timed * 9 && std::abs(mean - 100) <= 5 && slowest <= 100,
          std::to_string(timed) + " ticks timed, " + std::to_string(onPace) + " of them 100 +- 20 ms apart, mean " +
              std::to_string(std::lround(mean)) + " ms, " + std::to_string(std::lround(shortest)) + " to " +
              std::to_string(std::lround(longest)) + " ms; the slowest tick took " +
              std::to_string(std::lround(slowest)) + " ms");
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 5) {
        std::cerr << "usage: qx580-vm-window PROGRAM_DIR SECONDS HOLD_AT_MS HOLDER...\n";
        return 2;
    }
    const std::string directory = std::string(argv[1]) + "/";
    const int seconds = std::atoi(argv[2]);
    const int holdAt = std::atoi(argv[3]);
    std::vector<char*> holder(argv + 4, argv + argc);
    holder.push_back(nullptr);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    const StderrCapture capture;
    const SystemWallClock clock;
    TForm1 form(directory, clock);
    form.show();
    TickStarts ticks;
    std::vector<Clock::time_point> ends;
    auto* timer1 = form.findChild<QTimer*>("Timer1");
    timer1->installEventFilter(&ticks);
    QObject::connect(timer1, &QTimer::timeout, &form, [&] { ends.push_back(Clock::now()); });

    int cue = -1;
    const pid_t holding = startHolder(holder, cue);
    QTimer::singleShot(holdAt, &form, [cue] {
        if (cue >= 0)
            (void)!::write(cue, "\n", 1);
    });
    QTimer::singleShot(seconds * 1000, &application, &QApplication::quit);
    // The ticks are timed from a little before the hold: the window's first moments are its own start.
    const Clock::time_point timedFrom = Clock::now() + std::chrono::milliseconds(holdAt - 500);
    application.exec();
    if (cue >= 0)
        ::close(cue); // a holder that has had no cue ends without holding
    if (holding > 0)
        waitpid(holding, nullptr, 0);
    std::cerr.flush();

    checkHeldLine(capture.text(), holding > 0);
    checkTickPace(ticks.starts, ends, timedFrom);
    return VmChecks::failures == 0 ? 0 : 1;
}
