// BusErrorGuard: a SIGBUS handler over a table of guarded mappings, installed at the first guard.
#include "driver/sim/BusErrorGuard.h"

#include <sys/mman.h>

#include <atomic>
#include <csignal>

namespace {

constexpr int Slots = 16; // one bench in a program, a few in a test
struct Slot {
    std::atomic<char*> mapping{nullptr};
    std::atomic<std::size_t> size{0};
    std::atomic<bool> zeroed{false};
};
Slot slots[Slots];
char claiming; // its address marks a slot being filled
struct sigaction before {};

void onBusError(int signal, siginfo_t* info, void* context)
{
    const auto* address = static_cast<const char*>(info->si_addr);
    for (Slot& slot : slots) {
        char* mapping = slot.mapping.load();
        const std::size_t size = slot.size.load();
        // Only an address inside a filled slot counts. MAP_FIXED puts zeroed anonymous pages over
        // the same range, so the faulting access is retried on them and succeeds; zeroed tells
        // unguard of it.
        if (mapping && mapping != &claiming && address >= mapping && address < mapping + size &&
            ::mmap(mapping, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            slot.zeroed.store(true);
            return;
        }
    }
    if (before.sa_flags & SA_SIGINFO) {
        before.sa_sigaction(signal, info, context);
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(signal);
    } else {
        // Resetting to the default and returning makes the same access fault again, now ending the
        // process.
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        ::sigaction(SIGBUS, &byDefault, nullptr); // the access faults again, as without the guard
    }
}

} // namespace

void BusErrorGuard::guard(void* mapping, std::size_t size)
{
    // Installed once, at the first guard; if sigaction fails, no slot is ever filled and every
    // mapping goes unguarded.
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &before) == 0;
    }();
    for (Slot& slot : slots) {
        char* free = nullptr;
        // Taking the slot with &claiming before storing the size, and the mapping last, keeps the
        // handler from reading a half-filled slot. With all sixteen slots taken, the mapping is
        // left unguarded.
        if (installed && slot.mapping.compare_exchange_strong(free, &claiming)) {
            slot.size.store(size);
            slot.mapping.store(static_cast<char*>(mapping));
            return;
        }
    }
}

bool BusErrorGuard::unguard(void* mapping)
{
    for (Slot& slot : slots) {
        char* guarded = static_cast<char*>(mapping);
        // Frees only the slot of this exact mapping; a mapping never guarded gives true.
        if (slot.mapping.compare_exchange_strong(guarded, nullptr))
            return !slot.zeroed.exchange(false);
    }
    return true;
}
