#include "engine/portrait_owners.h"

#include <algorithm>
#include <chrono>

#include "engine/portrait_placement.h"
#include "platform/doscalls.h"

namespace portrait {

namespace {

// How often the pels set are announced to the screen. Each announcement has
// the GUI thread copy the area inside the critical section, and a portrait's
// batches cover most of the plot: at every frame that copy would take a good
// share of a core and hold the workers up.
constexpr std::chrono::milliseconds SCREEN_UPDATE_INTERVAL{50};

size_t pelCount(const PELWRITER& w) {
    return w.pels ? static_cast<size_t>(w.stride) * static_cast<size_t>(w.height) : 0;
}

template <class Owner>
void startOwners(Space& s) {
    OwnerTable<Owner>& t = ownersOf<Owner>(s);
    if (!t.now.empty()) t.replaced.push_back(std::move(t.now));
    // The placement reads each owner in a piece of four bytes.
    t.now = typename OwnerTable<Owner>::Owners(pelCount(s.writer) + OWNER_ROOM);
}

// Sets the pel of a run on one space unless a later run owns it already.
template <class Owner>
void claimPel(Space& s, PELPLACE place, uint32_t run) {
    Owner& owner =
        ownersOf<Owner>(s)
            .now[static_cast<size_t>(place.row) * static_cast<size_t>(s.writer.stride) + static_cast<size_t>(place.x)];
    if (!takesPel(run, loadOwner(owner))) return;
    std::atomic_ref<Owner>(owner).store(static_cast<Owner>(run), std::memory_order_relaxed);
    s.writer.rgb = s.rgb[run];
    GpiSetPlacedPel(s.writer, place);
}

template <class Owner>
void claimPels(Space& s, const Batch& b, const PlotFrame& frame) {
    for (int i = 0; i < b.size; ++i) {
        const PagePoint page = worldToPage(frame, b.j[i], b.theta[i]);
        PELPLACE place;
        if (GpiPlacePel(s.writer, page.x, page.y, &place)) claimPel<Owner>(s, place, b.run[i]);
    }
}

void emptyBatch(Batch& b) {
    b.size = 0;
    b.placed = 0;
    b.counts.clear();
    b.placedAsStepped = false;
    b.pathPlaced = 0;
    b.segments.clear();
    b.segmentRun.clear();
    b.segmentJ.clear();
    b.segmentTheta.clear();
}

// Adds the plot area to what a writer has set since its last flush: a
// portrait's batch spreads over most of it.
void addPlotToSetBox(PELWRITER& w) {
    w.setLeft = std::min(w.setLeft, w.clipLeft);
    w.setRight = std::max(w.setRight, w.clipRight - 1);
    w.setTop = std::min(w.setTop, w.height - w.clipTop);
    w.setBottom = std::max(w.setBottom, w.height - 1 - w.clipBottom);
}

// Sets the pels of a batch whose owners allow it on the first space, and on
// the second where it places alike; whether any was set. First the owners
// decide, without a branch, since whether a pel changes hands is hard to
// foretell; then the pels are set. Owners and pels are fetched some dozens
// ahead, inside the section: fetched before it, most were gone or still on
// their way when the stay began, and the worker's other work waited for them.
template <class Owner>
bool setPlacedPels(Space& a, Space* second, Batch& b) {
    constexpr int AHEAD = 32;
    Owner* owner = ownersOf<Owner>(a).now.data();
    const uint32_t* offset = b.placedOffset.data();
    const uint32_t* runs = b.placedRun.data();
    uint32_t* setOffset = b.setOffset.data();
    uint32_t* setRun = b.setRun.data();
    int count = 0;
    for (int i = 0; i < b.placed; ++i) {
        if (i + AHEAD < b.placed) __builtin_prefetch(owner + offset[i + AHEAD], 1);
        const uint32_t at = offset[i];
        const uint32_t run = runs[i];
        const uint32_t was = loadOwner(owner[at]);
        std::atomic_ref<Owner>(owner[at]).store(static_cast<Owner>(std::max(run, was)), std::memory_order_relaxed);
        setOffset[count] = at;
        setRun[count] = run;
        count += takesPel(run, was);
    }
    uint32_t* pels = a.writer.pels;
    const uint32_t* rgb = a.rgb.data();
    uint32_t* secondPels = second ? second->writer.pels : nullptr;
    const uint32_t* secondRgb = second ? second->rgb.data() : nullptr;
    for (int k = 0; k < count; ++k) {
        if (k + AHEAD < count) {
            __builtin_prefetch(pels + setOffset[k + AHEAD], 1);
            if (secondPels) __builtin_prefetch(secondPels + setOffset[k + AHEAD], 1);
        }
        pels[setOffset[k]] = rgb[setRun[k]];
        if (secondPels) secondPels[setOffset[k]] = secondRgb[setRun[k]];
    }
    return count > 0;
}

}  // namespace

// A writer whose surface was replaced is queried anew (nothing is written
// where the layer gives none). The new surface holds none of this portrait's
// pels, so its owners start empty.
void refreshWriters(Portrait& p) {
    bool changed = false;
    for (int i = 0; i < p.spaceCount; ++i) {
        Space& s = p.spaces[i];
        if (GpiPelWriterValid(s.writer)) continue;
        PELWRITER fresh;
        s.writer = GpiQueryPelWriter(s.hps, &fresh) ? fresh : PELWRITER{};
        withOwnerType(p.ownerSize, [&s]<class Owner>(Owner) { startOwners<Owner>(s); });
        changed = true;
    }
    if (!changed) return;
    ++p.layout;
    const PELWRITER &a = p.spaces[0].writer, &b = p.spaces[1].writer;
    p.samePlaces = p.spaceCount == 2 && a.pels && b.pels && GpiPelWritersAgree(a, b) && a.stride == b.stride;
}

void takePlacement(Portrait& p, Batch& b) {
    Space& a = p.spaces[0];
    b.placement = a.writer;
    b.layout = p.layout;
    b.ownerSize = p.ownerSize;
    b.owners = withOwnerType(p.ownerSize, [&a]<class Owner>(Owner) {
        return static_cast<const void*>(ownersOf<Owner>(a).now.data());
    });
    b.secondPels = p.samePlaces ? p.spaces[1].writer.pels : nullptr;
}

void flushWriters(Portrait& p) {
    for (int i = 0; i < p.spaceCount; ++i) GpiFlushPelWriter(p.spaces[i].writer);
}

void writeBatch(Portrait& p, Batch& b, bool entered) {
    const PlotFrame& frame = p.job.frame;
    for (;;) {
        if (!entered) DosEnterCritSec();
        entered = false;
        if (!p.paused.load(std::memory_order_relaxed)) break;
        DosExitCritSec();
        p.paused.wait(true, std::memory_order_relaxed);
    }
    if (p.abandoned) {
        DosExitCritSec();
        emptyBatch(b);
        return;
    }
    refreshWriters(p);
    Space& a = p.spaces[0];
    Space& second = p.spaces[1];
    if (b.layout != p.layout) {
        takePlacement(p, b);
        placeBatchAnew(b, frame, p.job.k);
    }
    if (a.writer.pels) {
        Space* alike = p.samePlaces ? &second : nullptr;
        const bool set =
            withOwnerType(p.ownerSize, [&]<class Owner>(Owner) { return setPlacedPels<Owner>(a, alike, b); });
        if (set) {
            addPlotToSetBox(a.writer);
            if (alike) addPlotToSetBox(second.writer);
        }
    }
    if (p.spaceCount == 2 && !p.samePlaces) {
        // Surfaces that place differently each keep their own owners.
        keepPath(b, p.job.k);
        withOwnerType(p.ownerSize, [&]<class Owner>(Owner) { claimPels<Owner>(second, b, frame); });
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - p.flushed >= SCREEN_UPDATE_INTERVAL) {
        flushWriters(p);
        p.flushed = now;
    }
    uint64_t total = 0;
    for (const Batch::Count& c : b.counts) {
        p.progress.drawn[c.run] += c.iterates;
        p.progress.reached[c.run] = c.reached;
        total += c.iterates;
    }
    const uint64_t before = p.progress.iterates.fetch_add(total, std::memory_order_relaxed);
    takePlacement(p, b);
    DosExitCritSec();
    if (p.wakeEvery != 0 && before / p.wakeEvery != (before + total) / p.wakeEvery) {
        p.wakes.fetch_add(1, std::memory_order_release);
        p.wakes.notify_all();
    }
    emptyBatch(b);
}

}  // namespace portrait
