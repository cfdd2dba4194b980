/*
 * Redraws a recorded picture, either one run after another on this thread or, when at least two
 * runs have iterates and the spaces give pel writers, in segments handed to the portrait's
 * workers. Both paths draw the record's periodic lines through replayPeriodic before the run index
 * each was recorded after, and the lines recorded after the last run at the end, so lines and runs
 * keep their recorded order. The in-turn path writes pels through a Writers block shared by
 * FirstPels and SecondPels. A stop lambda counts each run's iterates, then flushes and asks
 * progress every REPLAY_PROGRESS_STEP iterates. A false from progress or from a periodic line ends
 * either path at once with false.
 */
#include "engine/replay.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "engine/in_turn.h"
#include "engine/orbit.h"
#include "engine/periodic_drawing.h"
#include "engine/portrait_workers.h"
#include "engine/vector_state.h"
#include "platform/pmgpi.h"
#include "plot/bitmap.h"

namespace {

// Both spaces' pel writers; an iterate is placed once when they agree, as in
// the tracer.
struct Writers {
    PELWRITER first{};
    PELWRITER second{};
    bool two = false;
    // Set per run when both writers put each page point on the same pel, so the first writer's
    // place serves both.
    bool agree = false;
    // The first writer's place for the current iterate, and whether it fell inside the clip.
    PELPLACE place{};
    bool placed = false;
};

struct FirstPels {
    Writers& w;
    void setPel(PagePoint p) {
        // A point outside the clip gives placed false, and nothing is set on either writer.
        w.placed = GpiPlacePel(w.first, p.x, p.y, &w.place);
        if (w.placed) GpiSetPlacedPel(w.first, w.place);
    }
};

struct SecondPels {
    Writers& w;
    void setPel(PagePoint p) {
        if (!w.two) return;
        // With agreeing writers this reuses the place FirstPels stored for the same point, so it
        // must be called after it.
        if (!w.agree) GpiWritePel(w.second, p.x, p.y);
        else if (w.placed) GpiSetPlacedPel(w.second, w.place);
    }
};

// The record's periodic lines that follow its first `runs` runs (all the
// rest after the last run); false when the person cancelled meanwhile.
bool replayPeriodic(const PictureRecord& record, size_t runs, const PlotFrame& frame, HPS first, HPS second,
                    const std::function<bool(uint64_t, uint64_t)>& progress, uint64_t done, uint64_t total) {
    // drawPeriodicLine takes a plain function and a context pointer, so the progress function and
    // its fixed counts travel in this struct.
    struct Asking {
        const std::function<bool(uint64_t, uint64_t)>& progress;
        uint64_t done, total;
    } asking{progress, done, total};
    // Never set, so only the progress function can stop a line here.
    const std::atomic<bool> never{false};
    for (const PeriodicDrawing& line : record.periodic) {
        // With 3 runs, runs = 1 picks lines whose afterRuns is 1, while runs = 3 picks every line
        // with afterRuns of 3 or more.
        if (runs < record.runs.size() ? line.afterRuns != runs : line.afterRuns < runs) continue;
        const bool drawn = drawPeriodicLine(
            record, line, frame, first, second, never,
            [](void* c, uint64_t) {
                auto* a = static_cast<Asking*>(c);
                return a->progress(a->done, a->total);
            },
            &asking);
        if (!drawn) return false;
    }
    return true;
}

}  // namespace

bool replayPictureInTurn(const PictureRecord& record, const PlotFrame& frame, HPS first, HPS second,
                         const std::function<bool(uint64_t, uint64_t)>& progress, std::vector<OrbitPoint>* reached) {
    preparePlotSpace(first, frame);
    if (second) preparePlotSpace(second, frame);
    const FixedK control{record.k};
    const uint64_t total = pictureIterates(record);
    // Kept across runs, so the progress cadence carries over run boundaries instead of restarting
    // with each run.
    uint64_t done = 0, untilProgress = REPLAY_PROGRESS_STEP;
    bool cancelled = false;
    // Runs left unfinished by a cancel keep UNKNOWN_END.
    if (reached) reached->assign(record.runs.size(), OrbitPoint{UNKNOWN_END, UNKNOWN_END});
    cleanVectorState();
    for (size_t r = 0; r < record.runs.size(); ++r) {
        if (!replayPeriodic(record, r, frame, first, second, progress, done, total)) return false;
        const OrbitRun& run = record.runs[r];
        GpiSetColor(first, run.colorIndex);
        if (second) GpiSetColor(second, run.colorIndex);
        Writers w;
        w.two = second != NULLHANDLE;
        // Direct writing only when every space in use gives a writer; otherwise both go through
        // CalledPels.
        const bool direct = GpiQueryPelWriter(first, &w.first) && (!w.two || GpiQueryPelWriter(second, &w.second));
        uint64_t left = run.iterates;
        // Before each pel: the run's count, and now and then the progress,
        // after the pels so far are flushed to the screen. A writer whose
        // surface went away meanwhile ends the replay like a cancel.
        auto stop = [&] {
            // For a run of 3 iterates the first three calls return false and leave left at 0, and
            // the fourth stops, so exactly 3 pels are drawn.
            if (left == 0) return true;
            --left;
            if (--untilProgress == 0) {
                untilProgress = REPLAY_PROGRESS_STEP;
                if (direct) {
                    GpiFlushPelWriter(w.first);
                    if (w.two) GpiFlushPelWriter(w.second);
                }
                // run.iterates - left is the pels this run has allowed so far, after the decrement
                // above.
                if (!progress(done + (run.iterates - left), total) ||
                    (direct && (!GpiPelWriterValid(w.first) || (w.two && !GpiPelWriterValid(w.second))))) {
                    cancelled = true;
                    return true;
                }
            }
            return false;
        };
        if (direct) {
            w.agree = w.two && GpiPelWritersAgree(w.first, w.second);
            FirstPels a{w};
            SecondPels b{w};
            const OrbitPoint end = traceWith(record.sine, record.plotJ, run.start, control, frame, a, b, stop);
            if (cancelled) return false;
            if (reached) (*reached)[r] = end;
            // Flushes the pels drawn since the last progress step before the next run changes
            // colour.
            GpiFlushPelWriter(w.first);
            if (w.two) GpiFlushPelWriter(w.second);
        } else {
            CalledPels a{first}, b{second};
            const OrbitPoint end = traceWith(record.sine, record.plotJ, run.start, control, frame, a, b, stop);
            if (cancelled) return false;
            if (reached) (*reached)[r] = end;
        }
        done += run.iterates;
    }
    return replayPeriodic(record, record.runs.size(), frame, first, second, progress, done, total);
}

bool replayPicture(const PictureRecord& record, const PlotFrame& frame, HPS first, HPS second,
                   const std::function<bool(uint64_t, uint64_t)>& progress, std::vector<OrbitPoint>* reached,
                   int workers) {
    // One orbit gains nothing from the workers, and spaces without writers
    // have no places for them to own.
    const size_t orbits = static_cast<size_t>(
        std::count_if(record.runs.begin(), record.runs.end(), [](const OrbitRun& r) { return r.iterates > 0; }));
    // Runs with zero iterates draw nothing, so they are left out of the count.
    if (orbits <= 1 || !portraitSpacesHaveWriters(first, second))
        return replayPictureInTurn(record, frame, first, second, progress, reached);
    preparePlotSpace(first, frame);
    if (second) preparePlotSpace(second, frame);
    if (reached) reached->assign(record.runs.size(), OrbitPoint{UNKNOWN_END, UNKNOWN_END});
    const uint64_t total = pictureIterates(record);
    const int threads = workers > 0 ? workers : portraitWorkerCount();
    // The periodic lines sit among the runs where they were drawn: the runs
    // between two of them are drawn in parallel, the lines in their place.
    uint64_t done = 0;
    size_t from = 0;
    while (from < record.runs.size()) {
        if (!replayPeriodic(record, from, frame, first, second, progress, done, total)) return false;
        size_t to = record.runs.size();
        // The segment ends at the nearest periodic line recorded after a later run, or at the last
        // run.
        for (const PeriodicDrawing& line : record.periodic)
            if (line.afterRuns > from && line.afterRuns < to) to = line.afterRuns;
        PortraitJob job{record.k, frame, {}, record.sine, record.plotJ};
        job.runs.assign(record.runs.begin() + static_cast<std::ptrdiff_t>(from),
                        record.runs.begin() + static_cast<std::ptrdiff_t>(to));
        PortraitProgress drawn;
        const bool whole = drawPortraitWatched(job, first, second, threads, drawn, REPLAY_PROGRESS_STEP,
                                               [&](uint64_t d) { return progress(done + d, total); });
        if (!whole) return false;
        // The segment's ends go to the slots starting at its first run.
        if (reached) std::copy(drawn.reached.begin(), drawn.reached.end(), reached->begin() + static_cast<std::ptrdiff_t>(from));
        for (size_t r = from; r < to; ++r) done += record.runs[r].iterates;
        from = to;
    }
    if (!replayPeriodic(record, record.runs.size(), frame, first, second, progress, done, total)) return false;
    // As after drawing the runs in turn: the last run's colour.
    if (!record.runs.empty()) {
        GpiSetColor(first, record.runs.back().colorIndex);
        if (second) GpiSetColor(second, record.runs.back().colorIndex);
    }
    return true;
}
