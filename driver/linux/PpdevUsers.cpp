// PpdevUsers: sysfs's device folders of a port, and the lines of /proc/locks.
#include "driver/linux/PpdevUsers.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace PpdevUsers {

int mark(int fd)
{
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = MarkOffset;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : -errno;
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
    for (const std::filesystem::directory_iterator end; !error && entries != end; entries.increment(error))
        devices += entries->path().filename().string().rfind("ppdev", 0) == 0 ? 1 : 0;
    if (error)
        return error.value() ? -error.value() : -EIO;
    return devices;
}

// A line is "ID: OFDLCK ADVISORY  READ  -1 MAJ:MIN:INODE START END", with "->" after the ID for a lock
// that waits; only granted read locks on the mark's byte count.
int marks(std::istream& locks, unsigned major, unsigned minor, unsigned long inode)
{
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%lu", major, minor, inode);
    const std::string mark = std::to_string(MarkOffset);
    int found = 0;
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string id, kind, advisory, type, pid, where, start, end;
        if (fields >> id >> kind >> advisory >> type >> pid >> where >> start >> end && kind == "OFDLCK" &&
            type == "READ" && where == file && start == mark && end == mark)
            ++found;
    }
    return found;
}

} // namespace PpdevUsers
