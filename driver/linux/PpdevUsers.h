// PpdevUsers: the ppdev devices that the kernel lists on a port, and the marks of this library's
// programs on a device file, as sysfs and the file's locks show them.
#pragma once

#include <string>

namespace PpdevUsers {

// The bytes of the device file on which a program of this library holds a write lock, one byte each
// (an open file description lock), while it may be registered on the port through ppdev. The marks
// are counted by asking the kernel whether each byte is locked, never from /proc/locks, whose reading
// locks every file lock of the system for writing and waits for an RCU grace period in state D.
inline constexpr long MarkOffset = 580;
inline constexpr int MarkSlots = 64;
// Puts the mark on `fd`, a descriptor of the device file opened for writing, on the first free byte:
// 0, or -errno (-EAGAIN when every byte is taken).
int mark(int fd);

// The port's own folder in sysfs, by the port's number: ppdev registers a device for an open file of
// /dev/parportN on port N, and the device's folder ("ppdevN.INDEX") sits in the port's.
std::string portFolder(const std::string& sysRoot, unsigned portNumber);
// How many ppdev devices are registered on the port whose sysfs folder is `folder`; -errno where it
// cannot be read.
int registeredDevices(const std::string& folder);
// How many marks other open file descriptions than `fd`'s hold on its file; -errno where the kernel
// cannot say.
int marks(int fd);

} // namespace PpdevUsers
