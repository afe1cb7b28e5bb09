// BusErrorGuard: a mapped file that another program cuts short costs this one no SIGBUS.
#pragma once

#include <cstddef>

// A file cut short takes its pages from every mapping of it, and the next access to them ends the
// program with SIGBUS. While a mapping is guarded, the guard's handler puts zeroed memory of the
// process's own in the place of its pages, so that the access goes on; the owner finds the cut by the
// file's size. Any other SIGBUS goes on to the handler there before, or ends the process as it would
// have. A handful of mappings at once; one more is left unguarded.
class BusErrorGuard {
public:
    static void guard(void* mapping, std::size_t size);
    // Whether the mapping may be unmapped: not once the handler has put its memory there, since the
    // list of robust locks that a thread holds may still point into it, and the C library and the
    // kernel follow that list.
    static bool unguard(void* mapping);
};
