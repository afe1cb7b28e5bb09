// KernelCalls: the system calls and port instructions the Linux driver makes, behind one seam for tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class KernelCalls {
public:
    virtual ~KernelCalls() = default;
    // Each returns 0 (or the descriptor) on success and -errno on failure.
    virtual int openDevice(const char* path) = 0;
    virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
    // PPCLAIM, which sleeps while another device holds the port, given up after `claimWait` with
    // -ETIMEDOUT; -EINTR when another signal ended the sleep sooner. A claim given up this way stays on
    // the kernel's list of waiters and may be granted later: only closing the descriptor takes it back.
    //
    // ppdev makes every ioctl of every port under one mutex, which a sleeping PPCLAIM keeps: while it
    // waits for another ppdev file's claim, that file cannot release. So the programs of this library
    // first take an exclusive flock on the device file, given up after `lockWait`, and never wait in
    // PPCLAIM for each other; only a foreign program or a kernel driver can make it sleep.
    virtual int claim(int fd, std::chrono::milliseconds lockWait, std::chrono::milliseconds claimWait) = 0;
    // PPRELEASE, and the flock let go.
    virtual int release(int fd) = 0;
    // A program that is not of this library and waits in PPCLAIM keeps that mutex until the port is
    // free, so while it waits for a claim of ours, our release cannot be made: both sleep for good, ours
    // uninterruptibly. So the programs of this library mark each device file they claim through, on a
    // descriptor of its own that is opened before the one they claim with and closed after it, and
    // claim no port that a ppdev device without such a mark is registered on.
    virtual int markOurs(int fd) = 0;
    // How many ppdev devices registered on the port of the device file `fd` belong to no program of this
    // library: those the kernel lists on the port less the marks on the file, each without this
    // program's own `ownDevices` (ppdev registers a file's device at its first PPCLAIM) and `ownMarks`.
    // -errno where the kernel does not say.
    virtual int foreignPpdevUsers(int fd, int ownDevices, int ownMarks) = 0;
    virtual void closeDevice(int fd) = 0;
    // Direct I/O, where the process already has the right to it.
    virtual int ioperm(std::uint16_t from, int count, bool on) = 0;
    virtual std::uint8_t inb(std::uint16_t port) = 0;
    virtual void outb(std::uint8_t value, std::uint16_t port) = 0;
    // A clock that never goes back, for how long a held port is left alone.
    virtual std::chrono::steady_clock::time_point now() = 0;

    // A device file's group (by name, else by number) and its mode (type and permission bits), from stat.
    struct Node {
        std::string group;
        unsigned mode = 0;
    };
    virtual int statNode(const char* path, Node& node) = 0;
    // Where this process's user stands with a group: whether the group database lists the user in it
    // (as a member, or as the user's own group), and whether the process has it. The process takes its
    // groups at login, so a user added to the group since has the first without the second.
    struct Membership {
        bool listed = false;
        bool held = false;
    };
    virtual Membership membership(const char* group) = 0;
    // The names of the groups this process has, its effective group first.
    virtual std::vector<std::string> processGroups() = 0;
};
