// Standard-map orbit iteration, free of any window system.
//
// The map takes (J, theta) to J' = J + K sin(theta) and theta' = (theta + J')
// reduced into [0, 2 pi] by fmod plus 2 pi on a negative remainder. J is never
// reduced. The sine is the correctly rounded one (engine/exact_sine.h) and
// every other operation one IEEE-754 operation in a fixed order, so an orbit
// is the same on every machine.
#pragma once

#include <atomic>

#include "plot/frame.h"
#include "plot/world.h"

// The remainder of s divided by TWO_PI, truncated toward zero: the value of
// std::fmod(s, TWO_PI), bit for bit. Near the period it subtracts instead of
// dividing, which is exact there (both operands lie within a factor of two).
double reduceAngle(double s);

// J taken modulo 2 pi for plotting on the torus: the remainder as
// reduceAngle gives it, plus 2 pi on a negative one, in [0, 2 pi). Where that
// sum rounds up to 2 pi itself, the largest double below it is the nearest
// value the interval holds. A zero comes out as +0.
double wrapAction(double j);

OrbitPoint stepStandardMap(OrbitPoint point, double k);

// The same step with the C library's sine, as pictures made before the map
// had its own sine were drawn: they are replayed with it. Its last bits
// depend on the C library and the processor.
OrbitPoint stepStandardMapSystemSine(OrbitPoint point, double k);

// Which sine an orbit is stepped with: the map's own (stepStandardMap), or
// the C library's, as a picture of record version 1 was drawn.
enum class MapSine { Exact, System };

template <MapSine Sine>
inline OrbitPoint stepStandardMapWith(OrbitPoint point, double k) {
    if constexpr (Sine == MapSine::System)
        return stepStandardMapSystemSine(point, k);
    else
        return stepStandardMap(point, k);
}

// How iterates are plotted: at (J, theta), or at (J mod 2 pi, theta) on the
// torus (Wrap J). The orbit itself is the same either way.
enum class PlotJ { AsIs, Wrapped };

template <PlotJ Plot>
inline double plottedJ(double j) {
    if constexpr (Plot == PlotJ::Wrapped)
        return wrapAction(j);
    else
        return j;
}

// Runs one orbit from `start` until `stop()` says so, and gives back the first
// point not plotted. Each iterate is mapped with the frame as it is at that
// moment and set on the window surface, then on the bitmap surface; K is read
// from the control block before every step. The stop test runs before the
// first pel and after every step, never between the two pels of one iterate.
//
// A surface is anything with setPel(PagePoint); the control block is anything
// with an atomic `k`. Both are template parameters so that the loop pays no
// indirect call per pel. The map's sine is the first template parameter and
// the plotting of J the second, so that each is chosen once per run.
template <MapSine Sine = MapSine::Exact, PlotJ Plot = PlotJ::AsIs, class Control, class WindowSurface,
          class BitmapSurface, class StopTest>
OrbitPoint traceOrbit(OrbitPoint start, const Control& control, const PlotFrame& frame,
                      WindowSurface& window, BitmapSurface& bitmap, StopTest&& stop) {
    // Two scalars, each held in a register of its own: GCC otherwise tends to
    // store the point as two halves and load it back whole, which the
    // processor cannot forward from its store buffer, and that stall lands on
    // every iterate (a quarter of the loop's speed).
    double j = start.j;
    double theta = start.theta;
    while (!stop()) {
        const PagePoint pel = worldToPage(frame, plottedJ<Plot>(j), theta);
        window.setPel(pel);
        bitmap.setPel(pel);
        const OrbitPoint next = stepStandardMapWith<Sine>({j, theta}, control.k.load(std::memory_order_relaxed));
        j = next.j;
        theta = next.theta;
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
        asm("" : "+x"(j), "+x"(theta));
#endif
    }
    return {j, theta};
}
