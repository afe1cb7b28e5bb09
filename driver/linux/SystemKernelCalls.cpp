// SystemKernelCalls: open/ioctl on the ppdev device, a claim with a deadline, ioperm and inb/outb, and the
// device file's and the user's groups.
#include "driver/linux/SystemKernelCalls.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <pwd.h>
#include <linux/ppdev.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "driver/linux/PpdevUsers.h"

#include "port/qx580_bus.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define QX_HAS_PORT_IO 1
#endif

namespace {

void endClaimWait(int) {} // the signal's only work is to end PPCLAIM's sleep with EINTR

// The real-time signal that ends a claim's wait: the first one whose disposition is still the default,
// else the first one ignored (a program started by a parent that ignores them inherits that, and takes
// no such signal itself), given a handler without SA_RESTART, so that the sleeping ioctl returns. 0 where
// none is free; claims then wait as long as the kernel makes them.
int claimSignal()
{
    static const int chosen = [] {
        for (const auto unused : {SIG_DFL, SIG_IGN})
            for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
                struct sigaction current {};
                if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
                    current.sa_handler != unused)
                    continue;
                struct sigaction action {};
                action.sa_handler = endClaimWait;
                sigemptyset(&action.sa_mask);
                if (::sigaction(signal, &action, nullptr) == 0)
                    return signal;
            }
        return 0;
    }();
    return chosen;
}

// One timer for the claims of this thread, made at its first claim; it signals this thread alone.
class ClaimTimer {
public:
    ClaimTimer()
    {
        const int signal = claimSignal();
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = signal;
        event._sigev_un._tid = ::gettid();
        made_ = signal != 0 && ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
    }
    ~ClaimTimer()
    {
        if (made_)
            ::timer_delete(timer_);
    }
    ClaimTimer(const ClaimTimer&) = delete;
    ClaimTimer& operator=(const ClaimTimer&) = delete;

    // Every `period` from now until disarmed: a signal that comes before the sleep begins is followed
    // by one that ends it.
    void arm(std::chrono::milliseconds period)
    {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(period);
        const timespec every{static_cast<time_t>(seconds.count()),
                             static_cast<long>(std::chrono::nanoseconds(period - seconds).count())};
        const itimerspec periodic{every, every};
        if (made_)
            ::timer_settime(timer_, 0, &periodic, nullptr);
    }
    void disarm()
    {
        const itimerspec off{};
        if (made_)
            ::timer_settime(timer_, 0, &off, nullptr);
    }

private:
    timer_t timer_{};
    bool made_ = false;
};

} // namespace

int SystemKernelCalls::openDevice(const char* path)
{
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

int SystemKernelCalls::ioctl(int fd, unsigned long request, void* argument)
{
    return ::ioctl(fd, request, argument) == 0 ? 0 : -errno;
}

namespace {

// The claim's signal let through to this thread for as long as it lives, whatever mask the thread had
// (a program inherits its parent's): a blocked signal would never end the wait. The mask comes back
// only after the timer is disarmed, and a signal that was pending by then has been taken already.
class SignalLetThrough {
public:
    explicit SignalLetThrough(int signal)
    {
        sigset_t only;
        sigemptyset(&only);
        if (signal != 0)
            sigaddset(&only, signal);
        // most threads never block it: their mask needs no putting back
        changed_ = signal != 0 && ::pthread_sigmask(SIG_UNBLOCK, &only, &before_) == 0 &&
                   sigismember(&before_, signal) == 1;
    }
    ~SignalLetThrough()
    {
        if (changed_)
            ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    SignalLetThrough(const SignalLetThrough&) = delete;
    SignalLetThrough& operator=(const SignalLetThrough&) = delete;

private:
    sigset_t before_{};
    bool changed_ = false;
};

// A call that the timer ends after `wait`: -ETIMEDOUT then, -EINTR where another signal ended it sooner.
template <class Call> int timed(ClaimTimer& timer, std::chrono::milliseconds wait, Call call)
{
    const auto start = std::chrono::steady_clock::now();
    const SignalLetThrough letThrough(claimSignal());
    timer.arm(wait);
    const int result = call() == 0 ? 0 : -errno;
    timer.disarm();
    return result == -EINTR && std::chrono::steady_clock::now() - start >= wait ? -ETIMEDOUT : result;
}

} // namespace

int SystemKernelCalls::claim(int fd, std::chrono::milliseconds lockWait, std::chrono::milliseconds claimWait)
{
    thread_local ClaimTimer timer;
    // Most often nobody has the lock, and taking it needs no timer.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return -errno;
        if (const int locked = timed(timer, lockWait, [&] { return ::flock(fd, LOCK_EX); }); locked != 0)
            return locked;
    }
    const int claimed = timed(timer, claimWait, [&] { return ::ioctl(fd, PPCLAIM); });
    if (claimed != 0)
        ::flock(fd, LOCK_UN);
    return claimed;
}

int SystemKernelCalls::release(int fd)
{
    const int result = ::ioctl(fd, PPRELEASE) == 0 ? 0 : -errno;
    ::flock(fd, LOCK_UN);
    return result;
}

int SystemKernelCalls::markOurs(int fd) { return PpdevUsers::mark(fd); }

namespace {

// The devices are read before the marks: a program of ours marks its file before it registers and
// unregisters before it unmarks, so one that comes or goes between the two reads is never counted as
// a foreign device, but for one that both unregisters and unmarks between them; a count that finds a
// foreign device is made once more, and the smaller one holds.
int countForeign(const std::string& folder, int fd, int ownDevices, int ownMarks)
{
    const int devices = PpdevUsers::registeredDevices(folder);
    if (devices <= ownDevices)
        return devices < 0 ? devices : 0; // most often: this program alone, and no mark is asked for
    const int marks = PpdevUsers::marks(fd);
    if (marks < 0)
        return marks;
    return std::max(0, (devices - ownDevices) - (marks - ownMarks));
}

// What the last count on a port found, kept while the port's sysfs folder has as many subfolders (the
// devices registered on it) and for a second at most: a claim then costs one fstat.
struct PortCount {
    std::string path; // the port's sysfs folder, named once
    int folder = -1;
    nlink_t links = 0;
    int ownDevices = -1;
    int ownMarks = -1;
    int foreign = 0;
    std::chrono::steady_clock::time_point at{};

    PortCount() = default;
    PortCount(const PortCount&) = delete;
    PortCount& operator=(const PortCount&) = delete;
    ~PortCount()
    {
        if (folder >= 0)
            ::close(folder);
    }
};

constexpr auto CountKept = std::chrono::seconds(1);

} // namespace

int SystemKernelCalls::foreignPpdevUsers(int fd, int ownDevices, int ownMarks)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        return -errno;
    thread_local std::map<dev_t, PortCount> counts;
    PortCount& count = counts[file.st_rdev];
    if (count.path.empty())
        count.path = PpdevUsers::portFolder("/sys", ::minor(file.st_rdev));
    const std::string& folder = count.path;
    if (count.folder < 0)
        count.folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat now {};
    const auto time = std::chrono::steady_clock::now();
    const bool known = count.folder >= 0 && ::fstat(count.folder, &now) == 0;
    if (known && now.st_nlink == count.links && ownDevices == count.ownDevices && ownMarks == count.ownMarks &&
        time - count.at < CountKept)
        return count.foreign;
    int foreign = countForeign(folder, fd, ownDevices, ownMarks);
    if (foreign > 0)
        foreign = std::min(foreign, countForeign(folder, fd, ownDevices, ownMarks));
    if (known && foreign >= 0) {
        count.links = now.st_nlink;
        count.ownDevices = ownDevices;
        count.ownMarks = ownMarks;
        count.foreign = foreign;
        count.at = time;
    }
    return foreign;
}

void SystemKernelCalls::closeDevice(int fd) { ::close(fd); }

std::chrono::steady_clock::time_point SystemKernelCalls::now() { return std::chrono::steady_clock::now(); }

#ifdef QX_HAS_PORT_IO
int SystemKernelCalls::ioperm(std::uint16_t from, int count, bool on)
{
    return ::ioperm(from, static_cast<unsigned long>(count), on ? 1 : 0) == 0 ? 0 : -errno;
}
std::uint8_t SystemKernelCalls::inb(std::uint16_t port) { return ::inb(port); }
void SystemKernelCalls::outb(std::uint8_t value, std::uint16_t port) { ::outb(value, port); }
#else
// No port instructions on this processor: direct I/O is never granted, so inb and outb are not reached.
int SystemKernelCalls::ioperm(std::uint16_t, int, bool) { return -ENOSYS; }
std::uint8_t SystemKernelCalls::inb(std::uint16_t) { return QX580_UNDRIVEN; }
void SystemKernelCalls::outb(std::uint8_t, std::uint16_t) {}
#endif

namespace {

std::string groupName(gid_t gid)
{
    const group* entry = ::getgrgid(gid);
    return entry ? std::string(entry->gr_name) : std::to_string(gid);
}

std::vector<gid_t> heldGroups()
{
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    const int got = groups.empty() ? 0 : ::getgroups(count, groups.data());
    groups.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return groups;
}

} // namespace

int SystemKernelCalls::statNode(const char* path, Node& node)
{
    struct stat status {};
    if (::stat(path, &status) != 0)
        return -errno;
    node.group = groupName(status.st_gid);
    node.mode = status.st_mode;
    return 0;
}

KernelCalls::Membership SystemKernelCalls::membership(const char* name)
{
    Membership membership;
    const group* entry = ::getgrnam(name);
    if (!entry)
        return membership;
    const gid_t gid = entry->gr_gid;
    if (const passwd* user = ::getpwuid(::getuid())) {
        membership.listed = user->pw_gid == gid;
        for (char** member = entry->gr_mem; member && *member && !membership.listed; ++member)
            membership.listed = std::strcmp(*member, user->pw_name) == 0;
    }
    const std::vector<gid_t> held = heldGroups();
    membership.held = ::getegid() == gid || std::find(held.begin(), held.end(), gid) != held.end();
    return membership;
}

std::vector<std::string> SystemKernelCalls::processGroups()
{
    std::vector<std::string> names{groupName(::getegid())};
    for (const gid_t gid : heldGroups())
        if (gid != ::getegid())
            names.push_back(groupName(gid));
    return names;
}
