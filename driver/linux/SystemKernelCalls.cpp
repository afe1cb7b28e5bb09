// SystemKernelCalls: open/ioctl on the ppdev device, ioperm and inb/outb for direct I/O.
#include "driver/linux/SystemKernelCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define QX_HAS_PORT_IO 1
#endif

int SystemKernelCalls::openDevice(const char* path)
{
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

int SystemKernelCalls::ioctl(int fd, unsigned long request, void* argument)
{
    return ::ioctl(fd, request, argument) == 0 ? 0 : -errno;
}

void SystemKernelCalls::closeDevice(int fd) { ::close(fd); }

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
std::uint8_t SystemKernelCalls::inb(std::uint16_t) { return 0xFF; }
void SystemKernelCalls::outb(std::uint8_t, std::uint16_t) {}
#endif
