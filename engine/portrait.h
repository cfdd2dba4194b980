// A phase portrait: orbits from a grid of seeds over the view, each for a
// fixed number of iterates, traced by worker threads (one per core) that each
// step a block of orbits together in vector lanes.
//
// The pels do not depend on the number of workers or on timing: where orbits
// meet on one pel, the orbit with the highest seed number wins, which is the
// pel the same orbits give when drawn one after another in seed order (as a
// replay of the picture record draws them).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/picture.h"
#include "platform/doscalls.h"
#include "platform/os2def.h"
#include "plot/frame.h"
#include "plot/world.h"

struct BackingBitmap;

inline constexpr int PORTRAIT_MAX_SIDE = 256;  // columns and rows, each
inline constexpr uint64_t PORTRAIT_MAX_ITERATES = 1'000'000'000;  // per orbit

// What the Portrait dialog and the command line ask for.
struct PortraitSettings {
    int columns = 16;
    int rows = 16;
    uint64_t iterates = 20'000;  // per orbit
    bool palette = false;  // the colours in turn by seed; else one colour for all
};

// The seeds of a portrait over the ranges, in seed order, each with its colour
// and iterates = settings.iterates. Seed n takes colors[n % colors.size()]:
// the caller passes the current colour alone, or the palette. Seed n = row *
// columns + column; the seeds sit at the centres of the grid's cells, column 0
// at the least J (the left) and row 0 at the least theta (the bottom).
std::vector<OrbitRun> portraitSeeds(const PortraitSettings& settings, const ViewRanges& ranges,
                                    std::span<const LONG> colors);

// One portrait to draw: K, the frame, and the runs in seed order, each drawn
// from its start for its `iterates`.
struct PortraitJob {
    double k = 0.0;
    PlotFrame frame;
    std::vector<OrbitRun> runs;
    MapSine sine = MapSine::Exact;  // the sine of the picture it adds to
    PlotJ plotJ = PlotJ::AsIs;      // and its plotting of J
};

// The worker threads to use: one per core the system reports, at least one.
int portraitWorkerCount();

// The orbits each worker steps together, in vector lanes: enough to fill the
// widest lanes several times over, so that the latencies of independent steps
// overlap in the processor.
inline constexpr int PORTRAIT_ORBITS_PER_WORKER = 32;

// What a portrait in progress shares with the threads that watch it.
struct PortraitProgress {
    std::atomic<bool> stop{false};  // the workers end after the block step in hand, some microseconds
    std::atomic<uint64_t> iterates{0};  // all iterates drawn so far, lock-free for the status line
    // The iterates of each run that are on the spaces, in run order; written
    // inside the critical section together with the pels, so that a reader
    // inside the section sees counts and pels that agree.
    std::vector<uint64_t> drawn;
    // Where each run's drawn iterates have brought it: the first point not
    // drawn (the start while none is), written together with drawn.
    std::vector<OrbitPoint> reached;
};

// Draws the job onto one presentation space or two (a window and its bitmap),
// as the tracer draws: page units, the frame's plot clip, the direct pel
// writers, each batch of pels inside the critical section. Blocks until every
// run is drawn or progress.stop is set, with `workers` threads. Returns true
// when every run was drawn whole; progress.drawn holds the counts and
// progress.reached the points reached either way.
// The spaces keep the plot clip, as after replayPicture. Where a space gives
// no pel writer, the runs are drawn one after another on the calling thread.
bool drawPortrait(const PortraitJob& job, HPS first, HPS second, int workers, PortraitProgress& progress);

// The portrait in the background of the main window: a thread that runs
// drawPortrait onto the client window and its backing bitmap and posts
// WM_PORTRAITDONE to the client when it ends by itself.
inline constexpr ULONG WM_PORTRAITDONE = 0x1000 + 0x310;  // WM_USER + 0x310

struct PortraitControl {
    HWND clientWindow = NULLHANDLE;
    BackingBitmap* backingBitmap = nullptr;
    BOOL running = FALSE;  // as far as the main thread knows
    PortraitJob job;
    PortraitProgress progress;
    TID thread = 0;
    // Set by the background thread when the portrait has ended by itself, just
    // before it posts WM_PORTRAITDONE.
    std::atomic<bool> ended{false};
};

// Starts the job in the background; stops one in progress first.
void startPortrait(PortraitControl& control, PortraitJob job);
// Ends the portrait in progress and waits until every worker has ended;
// progress.drawn then holds what is on the window. Nothing if none runs.
void stopPortrait(PortraitControl& control);
// After WM_PORTRAITDONE: waits for the background thread's end and marks the
// control idle; TRUE then. A message that arrives after stopPortrait, or one
// of an earlier portrait while a later one still draws, changes nothing and
// gives FALSE.
BOOL finishPortrait(PortraitControl& control);
