// The workers that trace a portrait's orbits: each steps a block of orbits
// together, many rounds at a time, places the iterates outside the critical
// section and sets their pels inside it.
#include "engine/portrait_workers.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/in_turn.h"
#include "engine/orbit.h"
#include "engine/portrait_owners.h"
#include "engine/portrait_placement.h"
#include "engine/portrait_shared.h"
#include "engine/portrait_stepping.h"
#include "engine/vector_state.h"
#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "plot/bitmap.h"

namespace portrait {
namespace {

// Rounds (one iterate of each orbit of a block) between two looks at the
// stop flag: some microseconds.
constexpr int ROUNDS_PER_STOP_TEST = 64;
constexpr ULONG WORKER_STACK_SIZE = 65536;

// The orbits a worker is tracing, side by side as the block step takes them.
struct Block {
    uint32_t run[PORTRAIT_ORBITS_PER_WORKER];
    double j[PORTRAIT_ORBITS_PER_WORKER];
    double theta[PORTRAIT_ORBITS_PER_WORKER];
    uint64_t left[PORTRAIT_ORBITS_PER_WORKER];     // iterates still to compute
    uint64_t counted[PORTRAIT_ORBITS_PER_WORKER];  // iterates in the current batch
    int active = 0;

    // Orbit i goes, and the last takes its place.
    void remove(int i) {
        const int last = --active;
        run[i] = run[last];
        j[i] = j[last];
        theta[i] = theta[last];
        left[i] = left[last];
        counted[i] = counted[last];
    }
};

// Takes the next seed with iterates to draw, from the last to the first, into
// slot i; false when none is left. The later run wins a shared pel, so the
// runs that come after it find the pels they share with it owned already and
// drop those iterates before the section, which spares most of the pel
// writing.
bool takeSeed(Portrait& p, Block& block, int i) {
    const std::vector<OrbitRun>& runs = p.job.runs;
    for (;;) {
        const size_t taken = p.nextSeed.fetch_add(1, std::memory_order_relaxed);
        if (taken >= runs.size()) return false;
        const size_t n = runs.size() - 1 - taken;
        if (runs[n].iterates == 0) continue;
        block.run[i] = static_cast<uint32_t>(n);
        block.j[i] = runs[n].start.j;
        block.theta[i] = runs[n].start.theta;
        block.left[i] = runs[n].iterates;
        block.counted[i] = 0;
        return true;
    }
}

// Steps the block `rounds` times into the batch, which keeps where each
// iterate is plotted; the orbits go on from their own J.
// Pictures with the map's own sine and J as it is are placed as stepped;
// the others keep their path, placed when the batch is full.
template <MapSine Sine, PlotJ Plot>
void stepInto(Block& block, int rounds, double k, const PlotFrame& frame, Batch& b) {
    const size_t count = static_cast<size_t>(block.active);
    const size_t steps = static_cast<size_t>(rounds) * count;
    if constexpr (Sine == MapSine::Exact && Plot == PlotJ::AsIs) {
        stepAndPlace(b, frame, k, count, rounds, block.j, block.theta, block.run);
    } else {
        double* pathJ = &b.j[static_cast<size_t>(b.size)];
        double* pathTheta = &b.theta[static_cast<size_t>(b.size)];
        stepBlockWith<Sine>(k, count, rounds, block.j, block.theta, pathJ, pathTheta);
        uint32_t* runs = &b.run[static_cast<size_t>(b.size)];
        for (int r = 0; r < rounds; ++r)
            for (size_t i = 0; i < count; ++i) runs[static_cast<size_t>(r) * count + i] = block.run[i];
        if constexpr (Plot == PlotJ::Wrapped)
            for (size_t n = 0; n < steps; ++n) pathJ[n] = wrapAction(pathJ[n]);
    }
    b.size += static_cast<int>(steps);
    for (size_t i = 0; i < count; ++i) {
        block.left[i] -= static_cast<uint64_t>(rounds);
        block.counted[i] += static_cast<uint64_t>(rounds);
    }
}

// Steps the block into the batch until it holds `size` iterates or no orbit
// is left, a finished orbit's place going to the next seed; false once the
// stop flag is seen.
template <MapSine Sine, PlotJ Plot>
bool fillBatch(Portrait& p, Block& block, Batch& batch, int size) {
    while (block.active > 0 && batch.size + block.active <= size) {
        uint64_t rounds =
            static_cast<uint64_t>(std::min((size - batch.size) / block.active, ROUNDS_PER_STOP_TEST));
        for (int i = 0; i < block.active; ++i) rounds = std::min(rounds, block.left[i]);
        stepInto<Sine, Plot>(block, static_cast<int>(rounds), p.job.k, p.job.frame, batch);
        for (int i = 0; i < block.active;) {
            if (block.left[i] != 0) {
                ++i;
                continue;
            }
            batch.counts.push_back({block.run[i], block.counted[i], {block.j[i], block.theta[i]}});
            // The last orbit takes a finished one's place when no seed is left.
            if (!takeSeed(p, block, i)) block.remove(i);
        }
        if (p.progress.stop.load(std::memory_order_relaxed)) return false;
    }
    return true;
}

template <MapSine Sine, PlotJ Plot>
void worker(Portrait& p) {
    cleanVectorState();
    Batch batch;
    DosEnterCritSec();
    takePlacement(p, batch);
    DosExitCritSec();
    Block block;
    while (block.active < p.blockOrbits && takeSeed(p, block, block.active)) ++block.active;
    bool stopped = false;
    while (block.active > 0 && !stopped) {
        // The batch grows past its size only while the section is taken. It
        // is placed before each look, so that a stay in the section only
        // sets pels.
        int size = ITERATES_PER_BATCH;
        bool entered = false;
        for (;;) {
            stopped = !fillBatch<Sine, Plot>(p, block, batch, size);
            placeBatch(batch, p.job.frame);
            if (stopped || block.active == 0 || size == BATCH_ROOM) break;
            entered = DosTryEnterCritSec();
            if (entered) break;
            size = std::min(size + ITERATES_PER_BATCH / 4, BATCH_ROOM);
        }
        for (int i = 0; i < block.active; ++i) {
            if (block.counted[i] == 0) continue;
            batch.counts.push_back({block.run[i], block.counted[i], {block.j[i], block.theta[i]}});
            block.counted[i] = 0;
        }
        if (batch.size == 0) {
            if (entered) DosExitCritSec();
            continue;
        }
        writeBatch(p, batch, entered);
    }
}

void work(Portrait& p) {
    const bool system = p.job.sine == MapSine::System;
    if (p.job.plotJ == PlotJ::Wrapped)
        system ? worker<MapSine::System, PlotJ::Wrapped>(p) : worker<MapSine::Exact, PlotJ::Wrapped>(p);
    else
        system ? worker<MapSine::System, PlotJ::AsIs>(p) : worker<MapSine::Exact, PlotJ::AsIs>(p);
}

// A worker of its own thread, which tells a watcher when it ends.
void workerThread(void* argument) {
    Portrait& p = *static_cast<Portrait*>(argument);
    work(p);
    p.endedWorkers.fetch_add(1, std::memory_order_release);
    p.wakes.fetch_add(1, std::memory_order_release);
    p.wakes.notify_all();
}

std::vector<TID> startWorkers(Portrait& p, int count) {
    std::vector<TID> threads;
    for (int i = 0; i < count; ++i) {
        TID tid = 0;
        if (DosCreateThread(&tid, workerThread, &p, CREATE_READY, WORKER_STACK_SIZE) == NO_ERROR)
            threads.push_back(tid);
    }
    return threads;
}

void waitForWorkers(std::vector<TID>& threads) {
    for (TID& tid : threads) DosWaitThread(&tid, DCWW_WAIT);
}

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
            from = traceWith(job.sine, job.plotJ, from, control, job.frame, a, b, stop);
            progress.drawn[r] += batch;
            progress.reached[r] = from;
            progress.iterates.fetch_add(batch, std::memory_order_relaxed);
            DosExitCritSec();
            left -= batch;
        }
    }
    return true;
}

// Inside the section: the spaces made ready, the counts at zero, the colours
// and writers queried; false where a space gives no writer.
bool setUp(Portrait& p, HPS first, HPS second, int workers) {
    const PortraitJob& job = p.job;
    PortraitProgress& progress = p.progress;
    progress.drawn.assign(job.runs.size(), 0);
    progress.reached.resize(job.runs.size());
    for (size_t i = 0; i < job.runs.size(); ++i) progress.reached[i] = job.runs[i].start;
    progress.iterates.store(0, std::memory_order_relaxed);
    preparePlotSpace(first, job.frame);
    if (second) preparePlotSpace(second, job.frame);
    p.ownerSize = job.runs.size() <= 0x100 ? 1 : job.runs.size() <= 0x10000 ? 2 : 4;
    // So few orbits that full blocks would leave a worker idle are shared out.
    const size_t orbits = static_cast<size_t>(
        std::count_if(job.runs.begin(), job.runs.end(), [](const OrbitRun& r) { return r.iterates > 0; }));
    const size_t each = (orbits + static_cast<size_t>(workers) - 1) / static_cast<size_t>(workers);
    p.blockOrbits = static_cast<int>(std::clamp<size_t>(each, 1, PORTRAIT_ORBITS_PER_WORKER));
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
    return direct;
}

bool drawnWhole(const PortraitJob& job, const PortraitProgress& progress) {
    bool whole = true;
    for (size_t i = 0; i < job.runs.size(); ++i) whole = whole && progress.drawn[i] == job.runs[i].iterates;
    return whole;
}

}  // namespace
}  // namespace portrait

using namespace portrait;

int portraitWorkerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

bool drawPortrait(const PortraitJob& job, HPS first, HPS second, int workers, PortraitProgress& progress) {
    Portrait p{job, progress};
    const int count = std::max(workers, 1);
    DosEnterCritSec();
    const bool direct = setUp(p, first, second, count);
    DosExitCritSec();

    if (!direct)
        drawInTurn(job, first, second, progress);
    else {
        // The calling thread is one of the workers.
        std::vector<TID> threads = startWorkers(p, count - 1);
        work(p);
        waitForWorkers(threads);
    }

    DosEnterCritSec();
    if (direct) flushWriters(p);
    const bool whole = drawnWhole(job, progress);
    DosExitCritSec();
    return whole;
}

bool portraitSpacesHaveWriters(HPS first, HPS second) {
    PELWRITER w;
    DosEnterCritSec();
    const bool direct = GpiQueryPelWriter(first, &w) && (!second || GpiQueryPelWriter(second, &w));
    DosExitCritSec();
    return direct;
}

bool drawPortraitWatched(const PortraitJob& job, HPS first, HPS second, int workers, PortraitProgress& progress,
                         uint64_t watchEvery, const std::function<bool(uint64_t)>& watch) {
    Portrait p{job, progress};
    p.wakeEvery = watchEvery;
    const int count = std::max(workers, 1);
    DosEnterCritSec();
    const bool direct = setUp(p, first, second, count);
    DosExitCritSec();
    if (!direct) {
        progress.drawn.clear();
        return false;
    }
    std::vector<TID> threads = startWorkers(p, count);
    const int started = static_cast<int>(threads.size());
    if (started == 0) work(p);
    uint64_t mark = watchEvery > 0 ? watchEvery : UINT64_MAX;
    bool cancelled = false;
    for (;;) {
        const uint32_t seen = p.wakes.load(std::memory_order_acquire);
        if (p.endedWorkers.load(std::memory_order_acquire) == started) break;
        const uint64_t drawn = progress.iterates.load(std::memory_order_relaxed);
        if (drawn >= mark) {
            // The function runs outside the section, free to wait for other
            // threads that need it, while the workers wait at its door.
            DosEnterCritSec();
            flushWriters(p);
            p.paused.store(true, std::memory_order_relaxed);
            DosExitCritSec();
            bool go = watch(drawn);
            DosEnterCritSec();
            for (int i = 0; i < p.spaceCount && go; ++i) go = GpiPelWriterValid(p.spaces[i].writer);
            if (!go) {
                // The spaces may be gone: no worker touches them again.
                p.abandoned = true;
                progress.stop.store(true, std::memory_order_relaxed);
                cancelled = true;
            }
            p.paused.store(false, std::memory_order_relaxed);
            DosExitCritSec();
            p.paused.notify_all();
            if (cancelled) break;
            mark = (drawn / watchEvery + 1) * watchEvery;
            continue;
        }
        p.wakes.wait(seen, std::memory_order_acquire);
    }
    waitForWorkers(threads);
    if (cancelled) return false;
    DosEnterCritSec();
    flushWriters(p);
    const bool whole = drawnWhole(job, progress);
    DosExitCritSec();
    return whole;
}
