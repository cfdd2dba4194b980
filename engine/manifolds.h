// The unstable and stable manifolds of a hyperbolic periodic orbit, traced
// as pels of the plot.
//
// A short segment along each eigenvector of the q-step Jacobian at the
// orbit's first point, on both sides of it, is sampled over one fundamental
// domain (from its length divided by the eigenvalue up to its length, evenly
// in the logarithm), and the samples are stepped with the map (unstable) or
// its inverse (stable) one step per sweep, so that q sweeps visit every point
// of the orbit. Each sweep plots where the samples are; it is worked on by
// several threads, each with a fixed range of samples, and merged in sample
// order, so the pels never depend on the number of workers. A pel that the
// unstable manifold reaches is of its colour, whichever sweep reached it
// first; so the pels do not depend on the order of drawing either.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/orbit.h"
#include "engine/periodic_orbits.h"
#include "platform/doscalls.h"
#include "platform/os2def.h"
#include "plot/frame.h"

// Samples on each side of the orbit along each eigenvector.
inline constexpr int MANIFOLD_SAMPLES = 8192;
// The most sweeps a drawing takes, and the most a record may ask for.
inline constexpr uint64_t MANIFOLD_MAX_SWEEPS = 1'000'000;
// A drawing has settled once this many sweeps in a row each added fewer new
// pels than one in MANIFOLD_SETTLE_RATIO of the samples.
inline constexpr int MANIFOLD_SETTLE_SWEEPS = 8;
inline constexpr int MANIFOLD_SETTLE_RATIO = 1000;

// How the page positions of the frame fall on device pels: as a pel writer
// or GpiPageToPel converts them.
struct PelScale {
    double pelsPerUnit = 1.0;
    bool identity = true;
};

struct ManifoldJob {
    double k = 0.0;
    ViewRanges ranges;  // the record's, which set the segment's length
    PlotFrame frame;
    PelScale scale;
    PlotJ plotJ = PlotJ::AsIs;
    PeriodicOrbit orbit;  // hyperbolic
    LONG unstableColor = 0;
    LONG stableColor = 0;
};

// The pels that one sweep adds, each as a page position that falls on it:
// the stable ones first, then the unstable ones, which cover them.
struct ManifoldSweep {
    std::vector<PagePoint> stable;
    std::vector<PagePoint> unstable;
};

class ManifoldTracer {
public:
    explicit ManifoldTracer(const ManifoldJob& job);

    // Steps every sample once and gives the pels new to the picture. False,
    // with nothing changed, when stop was set meanwhile; the workers look at it
    // every few microseconds.
    bool sweep(int workers, const std::atomic<bool>& stop, ManifoldSweep* added);

    uint64_t sweeps() const { return sweeps_; }
    // Whether the pels have stopped growing (see MANIFOLD_SETTLE_SWEEPS).
    bool settled() const;
    // The pels of each manifold so far.
    uint64_t unstablePels() const { return unstableCount_; }
    uint64_t stablePels() const { return stableCount_; }

private:
    struct Hit {
        uint32_t cell;
        PagePoint page;
    };
    void stepRange(size_t begin, size_t end, const std::atomic<bool>& stop, std::vector<Hit>* hits,
                   bool* stopped);

    ManifoldJob job_;
    std::vector<OrbitPoint> points_;  // the unstable samples, then the stable ones
    std::vector<OrbitPoint> next_;    // where a sweep steps them to
    size_t unstableSamples_ = 0;
    int32_t gridWidth_ = 0, gridHeight_ = 0;
    std::vector<uint8_t> unstableGrid_, stableGrid_;
    uint64_t sweeps_ = 0;
    uint64_t leastSweeps_ = 0;
    int quietSweeps_ = 0;
    uint64_t unstableCount_ = 0, stableCount_ = 0;
};

// The orbit of a search whose manifolds are drawn: the hyperbolic one, the
// first such of the two; nullptr when neither is.
const PeriodicOrbit* hyperbolicOrbit(const PeriodicOrbitSearch& search);

// The segment's length for a record's ranges: a ten-thousandth of the
// narrower range, well inside the region where the manifold is straight and
// well below a pel.
double manifoldSegment(const ViewRanges& ranges);

// Draws the manifolds onto one presentation space or two (a window and its
// bitmap), each set in page units and clipped to the frame's plot area by the
// caller, every sweep's pels inside the critical section: `sweeps` sweeps, or
// with sweeps 0 until they settle (or MANIFOLD_MAX_SWEEPS). progress(done) is
// asked after every sweep drawn; a false or the stop flag ends it with the
// sweeps drawn so far. Gives the sweeps drawn whole; *shown, when given, is
// set to them inside the critical section together with the pels.
uint64_t drawManifolds(const ManifoldJob& job, HPS first, HPS second, int workers, uint64_t sweeps,
                       const std::atomic<bool>& stop, bool (*progress)(void*, uint64_t), void* context,
                       std::atomic<uint64_t>* shown = nullptr);

// The manifolds in the background of the main window, as the portrait is:
// a thread that draws onto the client window and its backing bitmap and posts
// WM_MANIFOLDSDONE to the client when they have settled.
inline constexpr ULONG WM_MANIFOLDSDONE = 0x1000 + 0x341;  // WM_USER + 0x341

struct BackingBitmap;

struct ManifoldControl {
    HWND clientWindow = NULLHANDLE;
    BackingBitmap* backingBitmap = nullptr;
    BOOL running = FALSE;  // as far as the main thread knows
    ManifoldJob job;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> sweeps{0};  // drawn whole so far, set with the pels in the critical section
    std::atomic<bool> ended{false};
    TID thread = 0;
};

void startManifolds(ManifoldControl& control, ManifoldJob job);
// Ends the drawing in progress and waits for its thread; sweeps then holds
// what is on the window. Nothing if none runs.
void stopManifolds(ManifoldControl& control);
// After WM_MANIFOLDSDONE: TRUE and idle, or FALSE for a message of a drawing
// already stopped.
BOOL finishManifolds(ManifoldControl& control);
