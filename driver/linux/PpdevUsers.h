// PpdevUsers: the ppdev devices that the kernel lists on a port, and the marks of this library's
// programs on a device file, as /sys and /proc/locks show them.
#pragma once

#include <istream>
#include <string>

namespace PpdevUsers {

// The byte of the device file that a program of this library holds a read lock on (an open file
// description lock) while it may be registered on the port through ppdev.
inline constexpr long MarkOffset = 580;
// Puts the mark on `fd`, a descriptor of the device file: 0, or -errno.
int mark(int fd);

// The port's own folder in sysfs, by the port's number: ppdev registers a device for an open file of
// /dev/parportN on port N, and the device's folder ("ppdevN.INDEX") sits in the port's.
std::string portFolder(const std::string& sysRoot, unsigned portNumber);
// How many ppdev devices are registered on the port whose sysfs folder is `folder`; -errno where it
// cannot be read.
int registeredDevices(const std::string& folder);
// How many marks the lines of /proc/locks hold on the file `inode` of the file system `major:minor`.
int marks(std::istream& locks, unsigned major, unsigned minor, unsigned long inode);

} // namespace PpdevUsers
