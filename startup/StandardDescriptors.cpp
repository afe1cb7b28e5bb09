// StandardDescriptors: each closed standard descriptor opened on /dev/null, lowest first.
#include "startup/StandardDescriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool openStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open gives the lowest free descriptor: this one, since those below it are open by now
        if (::open("/dev/null", O_RDONLY) != fd)
            return false;
    }
    return true;
}
