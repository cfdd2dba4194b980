#include "engine/portrait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

#include "engine/orbit.h"
#include "engine/vector_state.h"
#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "plot/bitmap.h"

namespace {

// A worker computes this many iterates, all its orbits together, outside the
// critical section and then writes them in one stay inside it. Larger
// batches make the section's cost per iterate smaller; this size keeps a
// stay in it to some ten microseconds.
constexpr int ITERATES_PER_BATCH = 2048;
// Rounds (one iterate of each orbit) between two looks at the stop flag: a
// few microseconds.
constexpr int ROUNDS_PER_STOP_TEST = 64;
// How often the pels set are announced to the screen. Each announcement has
// the GUI thread copy the area inside the critical section, and a portrait's
// batches cover most of the plot: at every frame that copy would take a good
// share of a core and hold the workers up.
constexpr std::chrono::milliseconds SCREEN_UPDATE_INTERVAL{50};
constexpr ULONG WORKER_STACK_SIZE = 65536;
constexpr ULONG COORDINATOR_STACK_SIZE = 65536;

// For each pel of a space, the last run that set it: the run's number, 0
// also while no run has set it. Workers read them outside the critical
// section, so every access is atomic; and owners that a new surface replaced
// stay until the portrait ends, since a worker may still be reading them.
template <class Owner>
struct OwnerTable {
    std::vector<Owner> now;
    std::vector<std::vector<Owner>> replaced;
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
};

size_t pelCount(const PELWRITER& w) {
    return w.pels ? static_cast<size_t>(w.stride) * static_cast<size_t>(w.height) : 0;
}

template <class Owner>
void startOwners(Space& s) {
    OwnerTable<Owner>& t = ownersOf<Owner>(s);
    if (!t.now.empty()) t.replaced.push_back(std::move(t.now));
    t.now = std::vector<Owner>(pelCount(s.writer));
}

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

// The iterates a worker computed since its last stay in the section, in the
// order computed, and those whose pel on the first space the clip lets
// through, with the offset of that pel. The placed arrays have room for a
// whole vector stored past the last one.
struct Batch {
    std::vector<double> j = std::vector<double>(ITERATES_PER_BATCH);
    std::vector<double> theta = std::vector<double>(ITERATES_PER_BATCH);
    std::vector<uint32_t> run = std::vector<uint32_t>(ITERATES_PER_BATCH);
    int size = 0;
    std::vector<uint32_t> placedOffset = std::vector<uint32_t>(ITERATES_PER_BATCH + 8);
    std::vector<uint32_t> placedRun = std::vector<uint32_t>(ITERATES_PER_BATCH + 8);
    int placed = 0;
    // Those placed whose pels are to be set.
    std::vector<uint32_t> setOffset = std::vector<uint32_t>(ITERATES_PER_BATCH);
    std::vector<uint32_t> setRun = std::vector<uint32_t>(ITERATES_PER_BATCH);
    // The iterates of each run in the batch, and the point they reached.
    struct Count {
        uint32_t run;
        uint64_t iterates;
        OrbitPoint reached;
    };
    std::vector<Count> counts;
    // The writer the offsets were computed with, its layout number, the
    // owners of the first space then, and the pels of the second where it
    // places alike.
    PELWRITER placement{};
    uint32_t layout = 0;
    size_t ownerSize = 1;
    const void* owners = nullptr;
    uint32_t* secondPels = nullptr;
};

// GpiPlacePel of worldToPage for iterate i, kept when the clip lets it
// through. Without a branch: whether it does is as good as random.
inline int placeOne(Batch& b, int i, const PELWRITER& w, const PlotFrame& f, int n) {
    const PagePoint page = worldToPage(f, b.j[i], b.theta[i]);
    PELPLACE place{0, 0};
    const bool inside = GpiPlacePel(w, page.x, page.y, &place);
    b.placedOffset[n] = static_cast<uint32_t>(place.row * w.stride + place.x);
    b.placedRun[n] = b.run[i];
    return n + inside;
}

#if defined(__x86_64__) || defined(_M_X64)
// For each mask of four lanes, the lanes it keeps moved to the front; and
// how many it keeps.
struct Compaction {
    int32_t lanes[16][4];
    int count[16];
    constexpr Compaction() : lanes{}, count{} {
        for (int m = 0; m < 16; ++m) {
            int k = 0;
            for (int lane = 0; lane < 4; ++lane)
                if (m & (1 << lane)) lanes[m][k++] = lane;
            count[m] = k;
        }
    }
};
constexpr Compaction COMPACTION;

// Four iterates at a time, with the same operations in the same order as
// worldToPage and GpiPlacePel. The conversion gives INT32_MIN for what does
// not fit 32 bits, where truncateToPage may give INT32_MAX: such iterates are
// placed one by one.
__attribute__((target("avx2"))) int placeFourAtATime(Batch& b, const PELWRITER& w, const PlotFrame& f, int* next) {
    const __m256d jMin = _mm256_set1_pd(f.jMin), jScale = _mm256_set1_pd(f.jScale);
    const __m256d leftMargin = _mm256_set1_pd(static_cast<double>(f.leftMargin));
    const __m256d thetaMin = _mm256_set1_pd(f.thetaMin), thetaScale = _mm256_set1_pd(f.thetaScale);
    const __m256d bottomMargin = _mm256_set1_pd(static_cast<double>(f.bottomMargin));
    const __m256d pelsPerUnit = _mm256_set1_pd(w.pelsPerUnit);
    const __m128i outOfRange = _mm_set1_epi32(INT32_MIN), zero = _mm_setzero_si128();
    const __m128i clipLeft = _mm_set1_epi32(w.clipLeft - 1), clipRight = _mm_set1_epi32(w.clipRight);
    const __m128i clipBottom = _mm_set1_epi32(w.clipBottom - 1), clipTop = _mm_set1_epi32(w.clipTop);
    const __m128i stride = _mm_set1_epi32(static_cast<int32_t>(w.stride));
    const __m128i lastRow = _mm_set1_epi32(w.height - 1);
    int n = 0, i = 0;
    for (; i + 4 <= b.size; i += 4) {
        const __m256d j = _mm256_loadu_pd(&b.j[i]), theta = _mm256_loadu_pd(&b.theta[i]);
        const __m128i pageX =
            _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(j, jMin), jScale), leftMargin));
        const __m128i pageY =
            _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(theta, thetaMin), thetaScale), bottomMargin));
        if (!_mm_testz_si128(_mm_or_si128(_mm_cmpeq_epi32(pageX, outOfRange), _mm_cmpeq_epi32(pageY, outOfRange)),
                             _mm_set1_epi32(-1))) {
            for (int k = i; k < i + 4; ++k) n = placeOne(b, k, w, f, n);
            continue;
        }
        // A negative page position is refused before it is converted, as a
        // small one would truncate to pel 0.
        const __m128i negative = _mm_or_si128(_mm_cmplt_epi32(pageX, zero), _mm_cmplt_epi32(pageY, zero));
        __m128i x = pageX, y = pageY;
        if (!w.identity) {
            x = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(pageX), pelsPerUnit));
            y = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(pageY), pelsPerUnit));
        }
        const __m128i inside = _mm_andnot_si128(
            negative, _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(x, clipLeft), _mm_cmplt_epi32(x, clipRight)),
                                    _mm_and_si128(_mm_cmpgt_epi32(y, clipBottom), _mm_cmplt_epi32(y, clipTop))));
        const __m128i offset = _mm_add_epi32(_mm_mullo_epi32(_mm_sub_epi32(lastRow, y), stride), x);
        const int mask = _mm_movemask_ps(_mm_castsi128_ps(inside));
        const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(COMPACTION.lanes[mask]));
        const __m128i runs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&b.run[i]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&b.placedOffset[n]),
                         _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(offset), keep)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&b.placedRun[n]),
                         _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(runs), keep)));
        n += COMPACTION.count[mask];
    }
    *next = i;
    return n;
}

#define PLACE_EIGHT_TARGET __attribute__((target("avx2,avx512f,avx512vl")))

PLACE_EIGHT_TARGET inline __m128i toPage(__m256d v, __m256d min, __m256d scale, __m256d margin) {
    return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(v, min), scale), margin));
}
PLACE_EIGHT_TARGET inline __m128i pageToPels(__m128i page, __m256d pelsPerUnit) {
    return _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(page), pelsPerUnit));
}
PLACE_EIGHT_TARGET inline __m256i join(__m128i low, __m128i high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Eight iterates at a time, as placeFourAtATime places them: the doubles in
// two halves of four, the integers in one vector of eight, which the
// processor's compress instruction packs without a table.
PLACE_EIGHT_TARGET int placeEightAtATime(Batch& b, const PELWRITER& w, const PlotFrame& f, int* next) {
    const __m256d jMin = _mm256_set1_pd(f.jMin), jScale = _mm256_set1_pd(f.jScale);
    const __m256d leftMargin = _mm256_set1_pd(static_cast<double>(f.leftMargin));
    const __m256d thetaMin = _mm256_set1_pd(f.thetaMin), thetaScale = _mm256_set1_pd(f.thetaScale);
    const __m256d bottomMargin = _mm256_set1_pd(static_cast<double>(f.bottomMargin));
    const __m256d pelsPerUnit = _mm256_set1_pd(w.pelsPerUnit);
    const __m256i outOfRange = _mm256_set1_epi32(INT32_MIN), zero = _mm256_setzero_si256();
    const __m256i clipLeft = _mm256_set1_epi32(w.clipLeft), clipRight = _mm256_set1_epi32(w.clipRight);
    const __m256i clipBottom = _mm256_set1_epi32(w.clipBottom), clipTop = _mm256_set1_epi32(w.clipTop);
    const __m256i stride = _mm256_set1_epi32(static_cast<int32_t>(w.stride));
    const __m256i lastRow = _mm256_set1_epi32(w.height - 1);
    int n = 0, i = 0;
    for (; i + 8 <= b.size; i += 8) {
        const __m128i xLow = toPage(_mm256_loadu_pd(&b.j[i]), jMin, jScale, leftMargin);
        const __m128i xHigh = toPage(_mm256_loadu_pd(&b.j[i + 4]), jMin, jScale, leftMargin);
        const __m128i yLow = toPage(_mm256_loadu_pd(&b.theta[i]), thetaMin, thetaScale, bottomMargin);
        const __m128i yHigh = toPage(_mm256_loadu_pd(&b.theta[i + 4]), thetaMin, thetaScale, bottomMargin);
        const __m256i pageX = join(xLow, xHigh), pageY = join(yLow, yHigh);
        if (_mm256_cmpeq_epi32_mask(pageX, outOfRange) | _mm256_cmpeq_epi32_mask(pageY, outOfRange)) {
            for (int k = i; k < i + 8; ++k) n = placeOne(b, k, w, f, n);
            continue;
        }
        // A negative page position is refused before it is converted, as a
        // small one would truncate to pel 0.
        const __mmask8 positive = _mm256_cmpge_epi32_mask(pageX, zero) & _mm256_cmpge_epi32_mask(pageY, zero);
        __m256i x = pageX, y = pageY;
        if (!w.identity) {
            x = join(pageToPels(xLow, pelsPerUnit), pageToPels(xHigh, pelsPerUnit));
            y = join(pageToPels(yLow, pelsPerUnit), pageToPels(yHigh, pelsPerUnit));
        }
        const __mmask8 inside = positive & _mm256_cmpge_epi32_mask(x, clipLeft) & _mm256_cmplt_epi32_mask(x, clipRight) &
                                _mm256_cmpge_epi32_mask(y, clipBottom) & _mm256_cmplt_epi32_mask(y, clipTop);
        const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(lastRow, y), stride), x);
        const __m256i runs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&b.run[i]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&b.placedOffset[n]), _mm256_maskz_compress_epi32(inside, offset));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&b.placedRun[n]), _mm256_maskz_compress_epi32(inside, runs));
        n += __builtin_popcount(inside);
    }
    *next = i;
    return n;
}
#endif

int widestPlacement() {
#if defined(__x86_64__) || defined(_M_X64)
    // Asked while static objects are made, perhaps before the compiler's own
    // processor check has run.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) return 8;
    if (__builtin_cpu_supports("avx2")) return 4;
#endif
    return 1;
}

std::atomic<int> placementLanes{widestPlacement()};

// The pel of every iterate on the first space, as GpiPlacePel gives it for
// the page position worldToPage gives.
void placeBatch(Batch& b, const PlotFrame& frame) {
    // Copies, which the stores into the batch cannot change.
    const PELWRITER w = b.placement;
    const PlotFrame f = frame;
    int n = 0, i = 0;
#if defined(__x86_64__) || defined(_M_X64)
    const int lanes = placementLanes.load(std::memory_order_relaxed);
    if (lanes == 8)
        n = placeEightAtATime(b, w, f, &i);
    else if (lanes == 4)
        n = placeFourAtATime(b, w, f, &i);
#endif
    for (; i < b.size; ++i) n = placeOne(b, i, w, f, n);
    b.placed = n;
}

// Outside the section: drops the placed iterates whose pels a later run or
// their own already owns (owners only ever grow, so the section would drop
// them too), and fetches the pels of the others for the section to set.
template <class Owner>
void dropOwnedPels(Batch& b) {
    const Owner* owner = static_cast<const Owner*>(b.owners);
    uint32_t* offset = b.placedOffset.data();
    uint32_t* runs = b.placedRun.data();
    int kept = 0;
    for (int i = 0; i < b.placed; ++i) {
        const uint32_t at = offset[i];
        const uint32_t run = runs[i];
        offset[kept] = at;
        runs[kept] = run;
        kept += takesPel(run, loadOwner(owner[at]));
    }
    b.placed = kept;
    for (int i = 0; i < kept; ++i) {
        __builtin_prefetch(b.placement.pels + offset[i], 1);
        if (b.secondPels) __builtin_prefetch(b.secondPels + offset[i], 1);
    }
}

// Adds the plot area to what a writer has set since its last flush: a
// portrait's batch spreads over most of it.
void addPlotToSetBox(PELWRITER& w) {
    w.setLeft = std::min(w.setLeft, w.clipLeft);
    w.setRight = std::max(w.setRight, w.clipRight - 1);
    w.setTop = std::min(w.setTop, w.height - w.clipTop);
    w.setBottom = std::max(w.setBottom, w.height - 1 - w.clipBottom);
}

// Inside the section: the first space's placement for the next batch.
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

// Sets the pels of a batch whose owners allow it on the first space, and on
// the second where it places alike; whether any was set. First the owners
// decide, without a branch, since whether a pel changes hands is hard to
// foretell; then the pels are set, each fetched a little ahead.
template <class Owner>
bool setPlacedPels(Space& a, Space* second, Batch& b) {
    Owner* owner = ownersOf<Owner>(a).now.data();
    const uint32_t* offset = b.placedOffset.data();
    const uint32_t* runs = b.placedRun.data();
    uint32_t* setOffset = b.setOffset.data();
    uint32_t* setRun = b.setRun.data();
    int count = 0;
    for (int i = 0; i < b.placed; ++i) {
        const uint32_t at = offset[i];
        const uint32_t run = runs[i];
        const uint32_t was = loadOwner(owner[at]);
        std::atomic_ref<Owner>(owner[at]).store(static_cast<Owner>(std::max(run, was)), std::memory_order_relaxed);
        setOffset[count] = at;
        setRun[count] = run;
        count += takesPel(run, was);
    }
    constexpr int AHEAD = 16;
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

template <class Owner>
void claimPels(Space& s, const Batch& b, const PlotFrame& frame) {
    for (int i = 0; i < b.size; ++i) {
        const PagePoint page = worldToPage(frame, b.j[i], b.theta[i]);
        PELPLACE place;
        if (GpiPlacePel(s.writer, page.x, page.y, &place)) claimPel<Owner>(s, place, b.run[i]);
    }
}

void flushWriters(Portrait& p) {
    for (int i = 0; i < p.spaceCount; ++i) GpiFlushPelWriter(p.spaces[i].writer);
}

// Writes a batch: every pel whose owner allows it, on both spaces, and the
// counts, all in one stay in the critical section. The batch leaves with the
// placement for the next one.
void writeBatch(Portrait& p, Batch& b) {
    const PlotFrame& frame = p.job.frame;
    DosEnterCritSec();
    refreshWriters(p);
    Space& a = p.spaces[0];
    Space& second = p.spaces[1];
    if (b.layout != p.layout) {
        takePlacement(p, b);
        placeBatch(b, frame);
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
    p.progress.iterates.fetch_add(total, std::memory_order_relaxed);
    takePlacement(p, b);
    DosExitCritSec();
    b.size = 0;
    b.counts.clear();
}

// One orbit a worker is tracing.
struct Slot {
    uint32_t run = 0;
    double j = 0.0;
    double theta = 0.0;
    uint64_t left = 0;     // iterates still to compute
    uint64_t counted = 0;  // iterates in the current batch
};

// Takes the next seed with iterates to draw, from the last to the first;
// false when none is left. The later run wins a shared pel, so the runs that
// come after it find the pels they share with it owned already and drop those
// iterates before the section, which spares most of the pel writing.
bool takeSeed(Portrait& p, Slot& slot) {
    const std::vector<OrbitRun>& runs = p.job.runs;
    for (;;) {
        const size_t taken = p.nextSeed.fetch_add(1, std::memory_order_relaxed);
        if (taken >= runs.size()) return false;
        const size_t n = runs.size() - 1 - taken;
        if (runs[n].iterates == 0) continue;
        slot = Slot{static_cast<uint32_t>(n), runs[n].start.j, runs[n].start.theta, runs[n].iterates, 0};
        return true;
    }
}

// Steps the first N slots `rounds` times each, in turn, into the batch. The
// orbits are independent, so the processor overlaps their steps.
template <int N, MapSine Sine, PlotJ Plot>
void stepRounds(Slot* slots, int rounds, double k, Batch& b) {
    double j[N], theta[N];
    for (int i = 0; i < N; ++i) {
        j[i] = slots[i].j;
        theta[i] = slots[i].theta;
    }
    int n = b.size;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < N; ++i) {
            // The batch holds where the iterate is plotted; the orbit goes on
            // from its own J.
            b.j[n] = plottedJ<Plot>(j[i]);
            b.theta[n] = theta[i];
            b.run[n] = slots[i].run;
            ++n;
            const OrbitPoint next = stepStandardMapWith<Sine>({j[i], theta[i]}, k);
            j[i] = next.j;
            theta[i] = next.theta;
        }
    }
    b.size = n;
    for (int i = 0; i < N; ++i) {
        slots[i].j = j[i];
        slots[i].theta = theta[i];
        slots[i].left -= static_cast<uint64_t>(rounds);
        slots[i].counted += static_cast<uint64_t>(rounds);
    }
}

template <int N, MapSine Sine, PlotJ Plot>
void stepActive(int active, Slot* slots, int rounds, double k, Batch& b) {
    if (active == N)
        stepRounds<N, Sine, Plot>(slots, rounds, k, b);
    else if constexpr (N > 1)
        stepActive<N - 1, Sine, Plot>(active, slots, rounds, k, b);
}

template <MapSine Sine, PlotJ Plot>
void worker(Portrait& p) {
    cleanVectorState();
    const double k = p.job.k;
    Batch batch;
    DosEnterCritSec();
    takePlacement(p, batch);
    DosExitCritSec();
    Slot slots[PORTRAIT_ORBITS_PER_WORKER];
    int active = 0;
    while (active < PORTRAIT_ORBITS_PER_WORKER && takeSeed(p, slots[active])) ++active;
    bool stopped = false;
    while (active > 0 && !stopped) {
        while (active > 0 && batch.size + active <= ITERATES_PER_BATCH) {
            uint64_t rounds =
                static_cast<uint64_t>(std::min((ITERATES_PER_BATCH - batch.size) / active, ROUNDS_PER_STOP_TEST));
            for (int i = 0; i < active; ++i) rounds = std::min(rounds, slots[i].left);
            stepActive<PORTRAIT_ORBITS_PER_WORKER, Sine, Plot>(active, slots, static_cast<int>(rounds), k, batch);
            for (int i = 0; i < active;) {
                Slot& s = slots[i];
                if (s.left != 0) {
                    ++i;
                    continue;
                }
                batch.counts.push_back({s.run, s.counted, {s.j, s.theta}});
                // The last slot takes a finished one's place when no seed is left.
                if (!takeSeed(p, s)) s = slots[--active];
            }
            if (p.progress.stop.load(std::memory_order_relaxed)) {
                stopped = true;
                break;
            }
        }
        for (int i = 0; i < active; ++i) {
            if (slots[i].counted == 0) continue;
            batch.counts.push_back({slots[i].run, slots[i].counted, {slots[i].j, slots[i].theta}});
            slots[i].counted = 0;
        }
        if (batch.size == 0) continue;
        placeBatch(batch, p.job.frame);
        withOwnerType(batch.ownerSize, [&batch]<class Owner>(Owner) { dropOwnedPels<Owner>(batch); });
        writeBatch(p, batch);
    }
}

void work(Portrait& p) {
    const bool system = p.job.sine == MapSine::System;
    if (p.job.plotJ == PlotJ::Wrapped)
        system ? worker<MapSine::System, PlotJ::Wrapped>(p) : worker<MapSine::Exact, PlotJ::Wrapped>(p);
    else
        system ? worker<MapSine::System, PlotJ::AsIs>(p) : worker<MapSine::Exact, PlotJ::AsIs>(p);
}

void workerThread(void* argument) { work(*static_cast<Portrait*>(argument)); }

// The colour of each run on a space, as the space's writer sets it.
std::vector<uint32_t> runColors(HPS hps, const std::vector<OrbitRun>& runs) {
    std::vector<uint32_t> rgb(runs.size());
    std::vector<std::pair<LONG, uint32_t>> known;
    for (size_t i = 0; i < runs.size(); ++i) {
        const LONG color = runs[i].colorIndex;
        auto it = std::find_if(known.begin(), known.end(), [color](const auto& c) { return c.first == color; });
        if (it == known.end()) {
            GpiSetColor(hps, color);
            PELWRITER w{};
            GpiQueryPelWriter(hps, &w);
            known.emplace_back(color, w.rgb);
            it = known.end() - 1;
        }
        rgb[i] = it->second;
    }
    return rgb;
}

void prepare(HPS hps, const PlotFrame& frame) {
    const SIZEL pageSize{0, 0};
    GpiSetPS(hps, &pageSize, PU_HIMETRIC);
    setPlotClip(hps, frame);
}

// The K of the job, in the form traceOrbit reads it.
struct FixedK {
    std::atomic<double> k;
};

// Where a space gives no writer, each pel goes through GpiSetPel.
struct CalledPels {
    HPS hps;
    void setPel(PagePoint p) {
        if (!hps) return;
        const POINTL point{p.x, p.y};
        GpiSetPel(hps, &point);
    }
};

// Without writers there are no places to own, so the runs are drawn one
// after another on this thread, which gives the same pels by the rule.
bool drawInTurn(const PortraitJob& job, HPS first, HPS second, PortraitProgress& progress) {
    constexpr uint64_t ITERATES_PER_SECTION = 256;
    const FixedK control{job.k};
    cleanVectorState();
    for (size_t r = 0; r < job.runs.size(); ++r) {
        const OrbitRun& run = job.runs[r];
        OrbitPoint from = run.start;
        uint64_t left = run.iterates;
        while (left > 0) {
            if (progress.stop.load(std::memory_order_relaxed)) return false;
            const uint64_t batch = std::min(left, ITERATES_PER_SECTION);
            uint64_t n = batch;
            DosEnterCritSec();
            GpiSetColor(first, run.colorIndex);
            if (second) GpiSetColor(second, run.colorIndex);
            CalledPels a{first}, b{second};
            const auto stop = [&n] {
                if (n == 0) return true;
                --n;
                return false;
            };
            const bool system = job.sine == MapSine::System;
            if (job.plotJ == PlotJ::Wrapped)
                from = system ? traceOrbit<MapSine::System, PlotJ::Wrapped>(from, control, job.frame, a, b, stop)
                              : traceOrbit<MapSine::Exact, PlotJ::Wrapped>(from, control, job.frame, a, b, stop);
            else
                from = system ? traceOrbit<MapSine::System>(from, control, job.frame, a, b, stop)
                              : traceOrbit(from, control, job.frame, a, b, stop);
            progress.drawn[r] += batch;
            progress.reached[r] = from;
            progress.iterates.fetch_add(batch, std::memory_order_relaxed);
            DosExitCritSec();
            left -= batch;
        }
    }
    return true;
}

}  // namespace

std::vector<OrbitRun> portraitSeeds(const PortraitSettings& settings, const ViewRanges& ranges,
                                    std::span<const LONG> colors) {
    std::vector<OrbitRun> seeds;
    if (settings.columns <= 0 || settings.rows <= 0) return seeds;
    seeds.reserve(static_cast<size_t>(settings.columns) * static_cast<size_t>(settings.rows));
    for (int row = 0; row < settings.rows; ++row) {
        const double theta = ranges.thetaMin + (row + 0.5) * (ranges.thetaMax - ranges.thetaMin) / settings.rows;
        for (int column = 0; column < settings.columns; ++column) {
            const double j = ranges.jMin + (column + 0.5) * (ranges.jMax - ranges.jMin) / settings.columns;
            const size_t n = seeds.size();
            const LONG color = colors.empty() ? CLR_BLUE : colors[n % colors.size()];
            seeds.push_back(OrbitRun{{j, theta}, color, settings.iterates});
        }
    }
    return seeds;
}

int portraitPlacementLanes() { return placementLanes.load(); }

void setPortraitPlacementLanes(int lanes) {
    const int widest = widestPlacement();
    placementLanes.store(lanes >= 8 && widest >= 8 ? 8 : lanes >= 4 && widest >= 4 ? 4 : 1);
}

int portraitWorkerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

bool drawPortrait(const PortraitJob& job, HPS first, HPS second, int workers, PortraitProgress& progress) {
    Portrait p{job, progress};
    DosEnterCritSec();
    progress.drawn.assign(job.runs.size(), 0);
    progress.reached.resize(job.runs.size());
    for (size_t i = 0; i < job.runs.size(); ++i) progress.reached[i] = job.runs[i].start;
    progress.iterates.store(0, std::memory_order_relaxed);
    prepare(first, job.frame);
    if (second) prepare(second, job.frame);
    p.ownerSize = job.runs.size() <= 0x100 ? 1 : job.runs.size() <= 0x10000 ? 2 : 4;
    p.spaces[0].hps = first;
    p.spaces[1].hps = second;
    p.spaceCount = second ? 2 : 1;
    bool direct = true;
    for (int i = 0; i < p.spaceCount; ++i) {
        Space& s = p.spaces[i];
        s.rgb = runColors(s.hps, job.runs);
        direct = direct && GpiQueryPelWriter(s.hps, &s.writer);
    }
    if (direct) {
        // Queried anew, with owners to match.
        for (Space& s : p.spaces) s.writer = PELWRITER{};
        refreshWriters(p);
    }
    DosExitCritSec();

    if (!direct)
        drawInTurn(job, first, second, progress);
    else {
        const int count = std::max(workers, 1);
        std::vector<TID> threads;
        for (int i = 1; i < count; ++i) {
            TID tid = 0;
            if (DosCreateThread(&tid, workerThread, &p, CREATE_READY, WORKER_STACK_SIZE) == NO_ERROR)
                threads.push_back(tid);
        }
        work(p);
        for (TID& tid : threads) DosWaitThread(&tid, DCWW_WAIT);
    }

    DosEnterCritSec();
    if (direct) flushWriters(p);
    bool whole = true;
    for (size_t i = 0; i < job.runs.size(); ++i) whole = whole && progress.drawn[i] == job.runs[i].iterates;
    DosExitCritSec();
    return whole;
}

namespace {

// The background thread of the main window's portrait.
void coordinatorThread(void* argument) {
    PortraitControl& control = *static_cast<PortraitControl*>(argument);
    DosEnterCritSec();
    HPS window = WinGetPS(control.clientWindow);
    HPS bitmap = control.backingBitmap && control.backingBitmap->valid ? control.backingBitmap->hps : NULLHANDLE;
    DosExitCritSec();
    drawPortrait(control.job, window, bitmap, portraitWorkerCount(), control.progress);
    DosEnterCritSec();
    if (bitmap) resetPlotClip(bitmap);
    resetPlotClip(window);
    WinReleasePS(window);
    const bool byItself = !control.progress.stop.load();
    if (byItself) control.ended.store(true);
    DosExitCritSec();
    if (byItself) WinPostMsg(control.clientWindow, WM_PORTRAITDONE, MPVOID, MPVOID);
}

}  // namespace

void startPortrait(PortraitControl& control, PortraitJob job) {
    stopPortrait(control);
    control.job = std::move(job);
    control.progress.stop.store(false);
    control.progress.iterates.store(0);
    DosEnterCritSec();
    control.progress.drawn.assign(control.job.runs.size(), 0);
    control.progress.reached.clear();
    for (const OrbitRun& run : control.job.runs) control.progress.reached.push_back(run.start);
    DosExitCritSec();
    control.ended.store(false);
    if (DosCreateThread(&control.thread, coordinatorThread, &control, CREATE_READY, COORDINATOR_STACK_SIZE) == NO_ERROR)
        control.running = TRUE;
}

void stopPortrait(PortraitControl& control) {
    if (!control.running) return;
    control.progress.stop.store(true);
    DosWaitThread(&control.thread, DCWW_WAIT);
    control.thread = 0;
    control.running = FALSE;
}

BOOL finishPortrait(PortraitControl& control) {
    // A message of a portrait that was stopped, or of an earlier one while a
    // later one still draws, changes nothing.
    if (!control.running || !control.ended.load()) return FALSE;
    DosWaitThread(&control.thread, DCWW_WAIT);
    control.thread = 0;
    control.running = FALSE;
    return TRUE;
}
