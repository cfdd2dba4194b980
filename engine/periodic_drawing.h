// The periodic orbits on the plot: their marks (a small circle on each point
// of a stable orbit, a cross on each point of an unstable one) and the
// drawing of a record's periodic lines, marks and manifolds alike.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/manifolds.h"
#include "engine/periodic_orbits.h"
#include "engine/picture.h"
#include "platform/os2def.h"
#include "plot/frame.h"

// The marks' radius (half the cross's width), in pels.
inline constexpr int PERIODIC_MARK_RADIUS = 3;

// How a presentation space in page units places page positions on pels.
PelScale pelScaleOf(HPS hps);

// Marks the orbit's points on a space set in page units and clipped to the
// plot area, in the given colour: every point, and its images shifted by a
// whole number of 2 pi in J that fall within the ranges (the map is periodic
// in J), at J mod 2 pi where J is wrapped.
void drawPeriodicMarks(HPS hps, const PlotFrame& frame, const ViewRanges& ranges, PlotJ plotJ,
                       const PeriodicOrbit& orbit, LONG color);

// Draws one periodic line of a record onto one space or two, prepared as
// replayPicture prepares them: the orbits of p/q found at the record's K and
// marked, or the manifolds of its hyperbolic orbit for their sweeps (with
// sweeps 0, until they settle; *sweepsDrawn then says how many that took). A
// type that has no orbit at that K (none is written, but a record is outside
// input) draws nothing. False when stop was set or progress said so.
bool drawPeriodicLine(const PictureRecord& record, const PeriodicDrawing& line, const PlotFrame& frame, HPS first,
                      HPS second, const std::atomic<bool>& stop, bool (*progress)(void*, uint64_t), void* context,
                      uint64_t* sweepsDrawn = nullptr);
