// FileLock: whole-file locks by which the programs that write a record keep out of each other's way.
#pragma once

// An OFD lock (F_OFD_SETLK) of the whole file: it belongs to the open file, not to the process, so it
// lasts as long as the descriptor, whatever else the program opens and closes, and it is never waited
// for. A write lock where `fd` is open for writing, else a read lock, which keeps writers out as well.
// False only where another open file holds a lock that conflicts; a file system that keeps no locks
// (an NFS mount without its lock service) is written unlocked, as it was before there were any.
bool lockWholeFile(int fd);
// Whether another open file holds a lock on any part of `fd`'s file.
bool lockedElsewhere(int fd);
