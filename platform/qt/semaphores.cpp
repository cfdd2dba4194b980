// Event semaphores. The post count is an atomic so that the tracer's stop test,
// a query once per iterate, is a single load; everything else goes through one
// mutex, which is plenty for the two semaphores the program has.
//
// Records are never freed: a closed semaphore goes to a free list, so a handle
// that outlived its semaphore still points at a record that says "closed".
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "platform/doscalls.h"
#include "platform/qt/cpu_relax.h"

// The head comes first and the record is standard-layout, so a handle is also
// a pointer to its head, which the inline query reads.
struct EventSemaphore {
    static constexpr uint32_t LIVE = EventSemaphoreHead::LIVE;

    EventSemaphoreHead head;
    // Written with the registry locked; read without it by spinning waiters.
    std::atomic<uint64_t> postGeneration{0};
    // Guarded by the registry's mutex.
    uint32_t waiters = 0;
    std::condition_variable posted;
};
static_assert(std::is_standard_layout_v<EventSemaphore>);

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_set<const EventSemaphore*> records;
    std::vector<EventSemaphore*> closed;
};

// Leaked on purpose: a thread may still use a semaphore while statics are
// destroyed at exit.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

// With the registry locked: a handle of a live semaphore of ours.
bool isLive(const Registry& r, HEV hev) {
    return hev && r.records.count(hev) && hev->head.magic.load(std::memory_order_relaxed) == EventSemaphore::LIVE;
}

// An acknowledgement usually follows its request within microseconds, and
// putting a thread to sleep and waking it costs far more than that, so a
// waiter looks for a while before it sleeps.
constexpr auto SPIN_TIME = std::chrono::microseconds(50);

template <typename Condition>
bool spinUntil(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + SPIN_TIME;
    for (int round = 0;; ++round) {
        for (int i = 0; i < 16; ++i) {
            if (condition()) return true;
            cpuRelax();
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        // On a machine with one core the poster needs this one.
        if (round % 8 == 7) std::this_thread::yield();
    }
}

}  // namespace

APIRET DosCreateEventSem(PCSZ name, HEV* phev, ULONG attributes, BOOL initiallyPosted) {
    if (name || !phev || (attributes & ~ULONG{DC_SEM_SHARED})) return ERROR_INVALID_PARAMETER;
    Registry& r = registry();
    std::lock_guard guard(r.mutex);
    EventSemaphore* sem;
    if (!r.closed.empty()) {
        sem = r.closed.back();
        r.closed.pop_back();
    } else {
        auto fresh = std::make_unique<EventSemaphore>();
        r.records.insert(fresh.get());
        sem = fresh.release();
    }
    sem->head.postCount.store(initiallyPosted ? 1 : 0, std::memory_order_relaxed);
    sem->head.magic.store(EventSemaphore::LIVE, std::memory_order_release);
    *phev = sem;
    return NO_ERROR;
}

APIRET DosCloseEventSem(HEV hev) {
    Registry& r = registry();
    std::lock_guard guard(r.mutex);
    if (!isLive(r, hev)) return ERROR_INVALID_HANDLE;
    if (hev->waiters > 0) return ERROR_SEM_BUSY;
    hev->head.magic.store(0, std::memory_order_relaxed);
    hev->head.postCount.store(0, std::memory_order_relaxed);
    r.closed.push_back(hev);
    return NO_ERROR;
}

APIRET DosPostEventSem(HEV hev) {
    Registry& r = registry();
    ULONG before;
    {
        std::lock_guard guard(r.mutex);
        if (!isLive(r, hev)) return ERROR_INVALID_HANDLE;
        before = hev->head.postCount.load(std::memory_order_relaxed);
        if (before >= MAX_EVENT_POSTS) return ERROR_TOO_MANY_POSTS;
        hev->head.postCount.store(before + 1, std::memory_order_release);
        // Every thread waiting now is released, even if the semaphore is reset
        // before it gets to run.
        hev->postGeneration.fetch_add(1, std::memory_order_release);
    }
    hev->posted.notify_all();
    return before > 0 ? ERROR_ALREADY_POSTED : NO_ERROR;
}

APIRET DosResetEventSem(HEV hev, ULONG* postCount) {
    Registry& r = registry();
    std::lock_guard guard(r.mutex);
    if (!isLive(r, hev)) return ERROR_INVALID_HANDLE;
    const ULONG before = hev->head.postCount.exchange(0, std::memory_order_relaxed);
    if (postCount) *postCount = before;
    return before == 0 ? ERROR_ALREADY_RESET : NO_ERROR;
}

APIRET DosWaitEventSem(HEV hev, ULONG timeoutMs) {
    Registry& r = registry();
    std::unique_lock guard(r.mutex);
    if (!isLive(r, hev)) return ERROR_INVALID_HANDLE;
    const uint64_t generation = hev->postGeneration.load(std::memory_order_relaxed);
    auto released = [hev, generation] {
        return hev->head.postCount.load(std::memory_order_acquire) != 0 ||
               hev->postGeneration.load(std::memory_order_acquire) != generation;
    };
    if (released()) return NO_ERROR;
    if (timeoutMs == SEM_IMMEDIATE_RETURN) return ERROR_TIMEOUT;
    // Counted as a waiter from here, so that the semaphore cannot be closed
    // under a spinning thread.
    ++hev->waiters;
    guard.unlock();
    bool ok = spinUntil(released);
    guard.lock();
    if (!ok && timeoutMs == SEM_INDEFINITE_WAIT) {
        hev->posted.wait(guard, released);
        ok = true;
    } else if (!ok) {
        ok = hev->posted.wait_for(guard, std::chrono::milliseconds(timeoutMs), released);
    }
    --hev->waiters;
    return ok ? NO_ERROR : ERROR_TIMEOUT;
}
