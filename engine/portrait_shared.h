// What the parts of the portrait engine share: the spaces with their pel
// owners, the portrait its workers draw together, and a worker's batch of
// iterates on its way to the critical section.
#pragma once

#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/portrait.h"
#include "platform/pmgpi.h"

namespace portrait {

// A worker computes this many iterates, all its orbits together, outside the
// critical section and then writes them in one stay inside it. Larger
// batches make the section's cost per iterate smaller, and above all make
// the workers meet at its door less often (a thread that has to sleep there
// costs a system call or two); this size keeps a stay in it to some tens of
// microseconds and a batch's data within the processor's second cache.
inline constexpr int ITERATES_PER_BATCH = 16384;
// A worker whose batch is full but finds another thread in the section goes
// on stepping, up to this many iterates, rather than wait: the holder may be
// a thread the system has just put aside for a while, or the GUI thread
// copying the window, and a worker that waits long goes to sleep, which costs
// system calls on both sides.
inline constexpr int BATCH_ROOM = 4 * ITERATES_PER_BATCH;
// Room past the last placed iterate for a whole vector of 32-bit lanes at
// half the widest vector of doubles Highway knows, which the placement
// stores in one piece.
inline constexpr int PLACEMENT_ROOM = 64;

// Owners past the last pel's, so that the placement may read any owner as
// the first of four bytes.
inline constexpr size_t OWNER_ROOM = 4;

// Memory for tables that are looked up at random all over: in pages of 2 MiB
// where the system offers them, since with pages of 4 KiB nearly every
// lookup of a large table also misses the processor's page cache.
template <class T>
struct LargePageAllocator {
    using value_type = T;
    static constexpr size_t PAGE = size_t{2} << 20;
    LargePageAllocator() = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n * sizeof(T) < PAGE) return std::allocator<T>().allocate(n);
        const size_t bytes = (n * sizeof(T) + PAGE - 1) / PAGE * PAGE;
        void* p = std::aligned_alloc(PAGE, bytes);
        if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        madvise(p, bytes, MADV_HUGEPAGE);
#endif
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) {
        if (n * sizeof(T) < PAGE)
            std::allocator<T>().deallocate(p, n);
        else
            std::free(p);
    }
    template <class U>
    bool operator==(const LargePageAllocator<U>&) const {
        return true;
    }
};

// For each pel of a space, the last run that set it: the run's number, 0
// also while no run has set it. Workers read them outside the critical
// section, the placement in vector lanes and all else through atomics; and
// owners that a new surface replaced stay until the portrait ends, since a
// worker may still be reading them.
template <class Owner>
struct OwnerTable {
    using Owners = std::vector<Owner, LargePageAllocator<Owner>>;
    Owners now;
    std::vector<Owners> replaced;
};

// A presentation space with its writer, the RGB value of each run's colour on
// it, and its owners, in the unsigned type of ownerSize bytes.
struct Space {
    HPS hps = NULLHANDLE;
    PELWRITER writer{};
    std::vector<uint32_t> rgb;
    OwnerTable<uint8_t> owners1;
    OwnerTable<uint16_t> owners2;
    OwnerTable<uint32_t> owners4;
};

// What the workers of one portrait share. The spaces, the owners and
// progress.drawn are touched only inside the critical section.
struct Portrait {
    const PortraitJob& job;
    PortraitProgress& progress;
    std::atomic<size_t> nextSeed{0};
    Space spaces[2]{};
    int spaceCount = 1;
    // The two writers place every position on the same pel with the same
    // stride, so one owner decides for both.
    bool samePlaces = false;
    // Counts the queries of the writers, so that a worker knows whether the
    // places it computed outside the section still hold.
    uint32_t layout = 0;
    // When the writers were last flushed.
    std::chrono::steady_clock::time_point flushed{};
    // The owners take the fewest bytes that number every run: the fewer, the
    // more of them the processor's caches hold, and looking an owner up is
    // most of the drawing's cost.
    size_t ownerSize = 4;
    // Set inside the section when the spaces may be gone: the workers write
    // nothing more and end.
    bool abandoned = false;
    // A watcher waiting on `wakes` is woken each time the iterates drawn pass
    // a multiple of wakeEvery (never while 0), and when a worker ends.
    uint64_t wakeEvery = 0;
    std::atomic<uint32_t> wakes{0};
    // Set inside the section while the watcher runs its function outside it:
    // a worker that finds it set leaves the section and waits.
    std::atomic<bool> paused{false};
    std::atomic<int> endedWorkers{0};  // of those on threads of their own
    // The orbits a worker steps together.
    int blockOrbits = PORTRAIT_ORBITS_PER_WORKER;
};

// The iterates a worker computed since its last stay in the section, in the
// order computed, and those whose pel on the first space the clip lets
// through and its owner lets their run take, with the offset of that pel.
struct Batch {
    std::vector<double> j = std::vector<double>(BATCH_ROOM);
    std::vector<double> theta = std::vector<double>(BATCH_ROOM);
    std::vector<uint32_t> run = std::vector<uint32_t>(BATCH_ROOM);
    int size = 0;
    std::vector<uint32_t> placedOffset = std::vector<uint32_t>(BATCH_ROOM + PLACEMENT_ROOM);
    std::vector<uint32_t> placedRun = std::vector<uint32_t>(BATCH_ROOM + PLACEMENT_ROOM);
    int placed = 0;
    // Those placed whose pels are to be set.
    std::vector<uint32_t> setOffset = std::vector<uint32_t>(BATCH_ROOM);
    std::vector<uint32_t> setRun = std::vector<uint32_t>(BATCH_ROOM);
    // The iterates of each run in the batch, and the point they reached.
    struct Count {
        uint32_t run;
        uint64_t iterates;
        OrbitPoint reached;
    };
    std::vector<Count> counts;
    // Whether the iterates were placed as they were stepped, the path left
    // unwritten: then the batch keeps where each block step began, from
    // which the path is stepped again where a new placement needs it.
    bool placedAsStepped = false;
    // Otherwise, the iterates of the path placed so far.
    int pathPlaced = 0;
    struct Segment {
        size_t count;
        int rounds;
    };
    std::vector<Segment> segments;
    std::vector<uint32_t> segmentRun;
    std::vector<double> segmentJ;
    std::vector<double> segmentTheta;
    // The writer the offsets were computed with, its layout number, the
    // owners of the first space then, and the pels of the second where it
    // places alike.
    PELWRITER placement{};
    uint32_t layout = 0;
    size_t ownerSize = 1;
    const void* owners = nullptr;
    uint32_t* secondPels = nullptr;
};

}  // namespace portrait
