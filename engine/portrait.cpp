#include "engine/portrait.h"

#include <algorithm>
#include <thread>

#include "engine/orbit.h"
#include "engine/vector_state.h"
#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "plot/bitmap.h"

namespace {

// A worker computes this many iterates, all its orbits together, outside the
// critical section and then writes them in one stay inside it.
constexpr int ITERATES_PER_BATCH = 2048;
// Rounds (one iterate of each orbit) between two looks at the stop flag: a
// few microseconds.
constexpr int ROUNDS_PER_STOP_TEST = 32;
constexpr ULONG WORKER_STACK_SIZE = 65536;
constexpr ULONG COORDINATOR_STACK_SIZE = 65536;

// One computed iterate: where it goes and which run it belongs to.
struct Entry {
    PagePoint page;
    uint32_t run;
};

// A presentation space with its writer, the RGB value of each run's colour on
// it, and for each of its pels the run that owns it (run + 1; 0 while no run
// of this portrait has set it).
struct Space {
    HPS hps = NULLHANDLE;
    PELWRITER writer{};
    std::vector<uint32_t> rgb;
    std::vector<uint32_t> owner;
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
};

size_t pelCount(const PELWRITER& w) {
    return w.pels ? static_cast<size_t>(w.stride) * static_cast<size_t>(w.height) : 0;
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
        s.owner.assign(pelCount(s.writer), 0);
        changed = true;
    }
    if (changed && p.spaceCount == 2) {
        const PELWRITER &a = p.spaces[0].writer, &b = p.spaces[1].writer;
        p.samePlaces = a.pels && b.pels && GpiPelWritersAgree(a, b) && a.stride == b.stride;
    }
}

// Sets the pel of a run on one space unless a later run owns it already.
// Returns whether it was set.
inline bool claimPel(Space& s, PELPLACE place, uint32_t run) {
    uint32_t& owner =
        s.owner[static_cast<size_t>(place.row) * static_cast<size_t>(s.writer.stride) + static_cast<size_t>(place.x)];
    // An equal owner means the pel already has this run's colour.
    if (run + 1 <= owner) return false;
    owner = run + 1;
    s.writer.rgb = s.rgb[run];
    GpiSetPlacedPel(s.writer, place);
    return true;
}

// Writes a batch: every pel whose owner allows it, on both spaces, and the
// counts, all in one stay in the critical section.
void writeBatch(Portrait& p, const Entry* entries, int count) {
    DosEnterCritSec();
    refreshWriters(p);
    Space& a = p.spaces[0];
    Space& b = p.spaces[1];
    const bool two = p.spaceCount == 2;
    std::vector<uint64_t>& drawn = p.progress.drawn;
    for (int i = 0; i < count; ++i) {
        const Entry& e = entries[i];
        PELPLACE place;
        if (GpiPlacePel(a.writer, e.page.x, e.page.y, &place) && claimPel(a, place, e.run) && p.samePlaces) {
            b.writer.rgb = b.rgb[e.run];
            GpiSetPlacedPel(b.writer, place);
        }
        if (two && !p.samePlaces && GpiPlacePel(b.writer, e.page.x, e.page.y, &place)) claimPel(b, place, e.run);
        ++drawn[e.run];
    }
    GpiFlushPelWriter(a.writer);
    if (two) GpiFlushPelWriter(b.writer);
    p.progress.iterates.fetch_add(static_cast<uint64_t>(count), std::memory_order_relaxed);
    DosExitCritSec();
}

// One orbit a worker is tracing.
struct Slot {
    uint32_t run = 0;
    double j = 0.0;
    double theta = 0.0;
    uint64_t left = 0;  // iterates still to compute
};

// Takes the next seed with iterates to draw; false when none is left.
bool takeSeed(Portrait& p, Slot& slot) {
    const std::vector<OrbitRun>& runs = p.job.runs;
    for (;;) {
        const size_t n = p.nextSeed.fetch_add(1, std::memory_order_relaxed);
        if (n >= runs.size()) return false;
        if (runs[n].iterates == 0) continue;
        slot = Slot{static_cast<uint32_t>(n), runs[n].start.j, runs[n].start.theta, runs[n].iterates};
        return true;
    }
}

void worker(Portrait& p) {
    cleanVectorState();
    const PlotFrame frame = p.job.frame;
    const double k = p.job.k;
    std::vector<Entry> buffer(ITERATES_PER_BATCH);
    Slot slots[PORTRAIT_ORBITS_PER_WORKER];
    int active = 0;
    while (active < PORTRAIT_ORBITS_PER_WORKER && takeSeed(p, slots[active])) ++active;
    bool stopped = false;
    while (active > 0 && !stopped) {
        int n = 0;
        int untilStopTest = ROUNDS_PER_STOP_TEST;
        while (active > 0 && n + active <= ITERATES_PER_BATCH) {
            for (int i = 0; i < active; ++i) {
                Slot& s = slots[i];
                buffer[n++] = Entry{worldToPage(frame, s.j, s.theta), s.run};
                const OrbitPoint next = stepStandardMap({s.j, s.theta}, k);
                s.j = next.j;
                s.theta = next.theta;
                if (--s.left == 0 && !takeSeed(p, s)) {
                    // The last slot moves into the finished one's place; it is
                    // stepped in the next round.
                    slots[i] = slots[--active];
                }
            }
            if (--untilStopTest == 0) {
                untilStopTest = ROUNDS_PER_STOP_TEST;
                if (p.progress.stop.load(std::memory_order_relaxed)) {
                    stopped = true;
                    break;
                }
            }
        }
        if (n > 0) writeBatch(p, buffer.data(), n);
    }
}

void workerThread(void* argument) { worker(*static_cast<Portrait*>(argument)); }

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
            from = traceOrbit(from, control, job.frame, a, b, [&n] {
                if (n == 0) return true;
                --n;
                return false;
            });
            progress.drawn[r] += batch;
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

int portraitWorkerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

bool drawPortrait(const PortraitJob& job, HPS first, HPS second, int workers, PortraitProgress& progress) {
    Portrait p{job, progress};
    DosEnterCritSec();
    progress.drawn.assign(job.runs.size(), 0);
    progress.iterates.store(0, std::memory_order_relaxed);
    prepare(first, job.frame);
    if (second) prepare(second, job.frame);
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
        worker(p);
        for (TID& tid : threads) DosWaitThread(&tid, DCWW_WAIT);
    }

    DosEnterCritSec();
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
