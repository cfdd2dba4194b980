// The tracer thread: traces orbits in the background into the window and the
// backing bitmap, driven by the main thread through a start/stop handshake over
// two event semaphores.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/orbit.h"
#include "platform/doscalls.h"
#include "platform/os2def.h"
#include "plot/frame.h"
#include "plot/world.h"

struct BackingBitmap;

// The tracer thread's stack.
inline constexpr ULONG TRACER_STACK_SIZE = 65536;

// The block the main thread shares with the tracer thread.
struct TracerControl {
    BOOL running = FALSE;          // a run is in progress, as far as the main thread knows
    std::atomic<BOOL> quit{FALSE};  // the thread ends when next woken
    OrbitPoint* orbitPoint = nullptr;
    HWND clientWindow = NULLHANDLE;
    BackingBitmap* backingBitmap = nullptr;
    PlotFrame* plotFrame = nullptr;
    // A dialog stores these while the tracer reads them, so they are atomic.
    std::atomic<double> k{0.0};
    std::atomic<LONG> colorIndex{0};
    // The sine of the picture the runs add to; written only while idle.
    MapSine sine = MapSine::Exact;
    // Wrap J of the picture the runs add to; written only while idle.
    PlotJ plotJ = PlotJ::AsIs;
    // The colour of the current or last run, read from colorIndex before the
    // start is acknowledged, so startTracer returns knowing it.
    LONG runColor = 0;
    // The iterates the current or last run has drawn: published at the end of
    // every batch inside the critical section, so that it counts exactly the
    // pels drawn whenever another thread holds the section, and final once
    // stopTracer has returned.
    std::atomic<uint64_t> iterates{0};
    // Those of them whose pel fell inside the plot clip, published with it.
    std::atomic<uint64_t> inView{0};
    // When the current or last run began, in seconds of the steady clock: taken
    // as its count is reset, so that a rate computed from the two holds even
    // when the thread that started the run wakes late from the handshake.
    std::atomic<double> runStartSeconds{0.0};
    HEV startSemaphore = NULLHANDLE;  // start request when idle, stop request while running
    HEV ackSemaphore = NULLHANDLE;    // the tracer's acknowledgement
    TID thread = 0;                   // waited for at shutdown, before the semaphores go
};

// The thread routine; its argument is the TracerControl.
void tracerThread(void* control);

// Begins a run from the orbit point; nothing if a run is in progress.
void startTracer(TracerControl& control);
// Ends the run in progress; on return the tracer is idle and the orbit point
// holds the first point not plotted. Nothing if no run is in progress.
void stopTracer(TracerControl& control);
// Stops a run, ends the thread and waits until it has ended.
void shutdownTracer(TracerControl& control);
