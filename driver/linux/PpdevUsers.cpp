// PpdevUsers: sysfs's device folders of a port, and the marks on its device file.
#include "driver/linux/PpdevUsers.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>

namespace PpdevUsers {

namespace {

struct flock markByte(short type, int slot)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    // Slot n is the single byte at MarkOffset + n, so the 64 slots cover bytes 580 to 643.
    lock.l_start = MarkOffset + slot;
    lock.l_len = 1;
    return lock;
}

} // namespace

int mark(int fd)
{
    for (int slot = 0; slot < MarkSlots; ++slot) {
        struct flock lock = markByte(F_WRLCK, slot);
        // F_OFD_SETLK does not wait. EAGAIN means another open file description already holds this
        // byte, so the next slot is tried; any other error ends the search.
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return 0;
        if (errno != EAGAIN)
            return -errno;
    }
    return -EAGAIN;
}

std::string portFolder(const std::string& sysRoot, unsigned portNumber)
{
    return sysRoot + "/bus/parport/devices/parport" + std::to_string(portNumber);
}

int registeredDevices(const std::string& folder)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    int devices = 0;
    // Entries whose names start with "ppdev" are counted, and the first read error stops the walk.
    for (const std::filesystem::directory_iterator end; !error && entries != end; entries.increment(error))
        devices += entries->path().filename().string().rfind("ppdev", 0) == 0 ? 1 : 0;
    if (error)
        return error.value() ? -error.value() : -EIO;
    return devices;
}

int marks(int fd)
{
    int found = 0;
    for (int slot = 0; slot < MarkSlots; ++slot) {
        struct flock lock = markByte(F_WRLCK, slot);
        // F_OFD_GETLK reports only locks that would conflict. Those of fd's own description do
        // not, so its own mark shows as F_UNLCK and only other descriptions' marks are counted.
        if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
            return -errno;
        found += lock.l_type != F_UNLCK ? 1 : 0;
    }
    return found;
}

} // namespace PpdevUsers
