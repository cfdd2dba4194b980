// The process-wide critical section: a recursive ticket lock. Tickets serve
// waiting threads in order, so the tracer, which leaves and re-enters the
// section for every iterate, cannot keep the GUI thread out of it.
//
// The tracer enters and leaves once per iterate, so the uncontended pair costs
// one atomic read-modify-write (taking a ticket); leaving is a plain store.
// A waiter that goes to sleep must be seen by the leaving thread, which
// normally needs a full fence on every exit. On Linux the sleeper pays for that
// instead: it issues a process-wide memory barrier, and the exit only keeps the
// compiler from reordering its store and its load.
#include <atomic>
#include <cstdint>
#include <thread>

#if defined(__linux__) && __has_include(<linux/membarrier.h>)
#define HAVE_MEMBARRIER 1
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "platform/doscalls.h"
#include "platform/qt/cpu_relax.h"

namespace {

struct alignas(64) TicketLock {
    std::atomic<uint32_t> nextTicket{0};
    std::atomic<uint32_t> nowServing{0};
    std::atomic<uint32_t> sleepers{0};
};

TicketLock lock;
thread_local uint32_t depth = 0;

// Some tens of microseconds: enough to cover a holder that stays for one
// iterate or writes a portrait worker's batch of pels (a sleeper costs its
// waker a system call and the other cores an interrupt), short enough that
// a thread kept out by a repaint soon sleeps instead of burning its core.
constexpr int SPINS_BEFORE_SLEEP = 2000;

bool registerAsymmetricBarrier() {
#ifdef HAVE_MEMBARRIER
    return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
#else
    return false;
#endif
}

// Until this is set (and wherever the system lacks the barrier) both sides
// use full fences, which is always correct.
const bool asymmetricBarrier = registerAsymmetricBarrier();

inline void exitBarrier() {
    if (asymmetricBarrier)
        std::atomic_signal_fence(std::memory_order_seq_cst);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

// False if a leaving thread might not see the sleeper; it must then poll.
bool sleeperBarrier() {
    if (!asymmetricBarrier) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        return true;
    }
#ifdef HAVE_MEMBARRIER
    return syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
#else
    return false;
#endif
}

[[gnu::noinline]] void waitForTurn(uint32_t ticket) {
    for (int spin = 0; spin < SPINS_BEFORE_SLEEP; ++spin) {
        cpuRelax();
        if (lock.nowServing.load(std::memory_order_acquire) == ticket) return;
    }
    // Announce the sleep before looking again: after the barrier, a leaving
    // thread either has its new ticket visible here or sees the sleeper.
    lock.sleepers.fetch_add(1, std::memory_order_seq_cst);
    const bool wakeable = sleeperBarrier();
    uint32_t serving;
    while ((serving = lock.nowServing.load(std::memory_order_acquire)) != ticket) {
        if (wakeable)
            lock.nowServing.wait(serving, std::memory_order_acquire);
        else
            std::this_thread::yield();
    }
    lock.sleepers.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace

APIRET DosEnterCritSec() {
    if (depth > 0) {
        ++depth;
        return NO_ERROR;
    }
    const uint32_t ticket = lock.nextTicket.fetch_add(1, std::memory_order_relaxed);
    if (lock.nowServing.load(std::memory_order_acquire) != ticket) waitForTurn(ticket);
    depth = 1;
    return NO_ERROR;
}

BOOL DosTryEnterCritSec() {
    if (depth > 0) {
        ++depth;
        return TRUE;
    }
    // The section is free when the next ticket is the one served. Taking it
    // then is one step: had anyone taken a ticket meanwhile, or the serving
    // one moved on, the exchange fails.
    uint32_t serving = lock.nowServing.load(std::memory_order_acquire);
    if (lock.nextTicket.load(std::memory_order_relaxed) != serving ||
        !lock.nextTicket.compare_exchange_strong(serving, serving + 1, std::memory_order_relaxed))
        return FALSE;
    depth = 1;
    return TRUE;
}

APIRET DosExitCritSec() {
    if (depth == 0) return ERROR_INVALID_PARAMETER;
    if (--depth > 0) return NO_ERROR;
    // Only the holder writes nowServing, so reading it back needs no ordering.
    lock.nowServing.store(lock.nowServing.load(std::memory_order_relaxed) + 1,
                          std::memory_order_release);
    exitBarrier();
    if (lock.sleepers.load(std::memory_order_relaxed) != 0) {
        // The wait's own bookkeeping needs the store ordered before notify.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        lock.nowServing.notify_all();
    }
    return NO_ERROR;
}
