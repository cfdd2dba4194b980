// The pel owners of a portrait: which run set each pel last, so that the pels
// come out as the runs drawn one after another in run order, whichever worker
// draws which run when.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/portrait_shared.h"

namespace portrait {

// Calls f with a value of the owner type that ownerSize bytes give, so that
// the code on the owners is compiled once for each width.
template <class F>
decltype(auto) withOwnerType(size_t ownerSize, F&& f) {
    if (ownerSize == 1) return f(uint8_t{});
    if (ownerSize == 2) return f(uint16_t{});
    return f(uint32_t{});
}

template <class Owner>
OwnerTable<Owner>& ownersOf(Space& s) {
    if constexpr (sizeof(Owner) == 1)
        return s.owners1;
    else if constexpr (sizeof(Owner) == 2)
        return s.owners2;
    else
        return s.owners4;
}

// Whether an iterate of a run sets a pel the given run owns: a later run
// does; the same run finds its own colour there (an orbit on a torus comes
// back to its pels again and again), except run 0, whose number an unset pel
// bears too.
inline bool takesPel(uint32_t run, uint32_t owner) { return run > owner || (run | owner) == 0; }

template <class Owner>
Owner loadOwner(const Owner& owner) {
    return std::atomic_ref<Owner>(const_cast<Owner&>(owner)).load(std::memory_order_relaxed);
}

// Queries anew, inside the section, each writer whose surface was replaced,
// with empty owners for it.
void refreshWriters(Portrait& p);

// Inside the section: the first space's placement for the next batch.
void takePlacement(Portrait& p, Batch& b);

void flushWriters(Portrait& p);

// Writes a batch: every pel whose owner allows it, on both spaces, and the
// counts, all in one stay in the critical section. The batch leaves empty,
// with the placement for the next one. Nothing is written once the portrait
// is abandoned. The caller may be in the section already (`entered`), and
// leaves it with the batch written.
void writeBatch(Portrait& p, Batch& b, bool entered);

}  // namespace portrait
