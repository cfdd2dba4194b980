/*
 * Draws what a record's periodic-orbit line asks for, onto up to two presentation spaces. Marks
 * draws a circle at each point of a stable orbit and a cross otherwise; the other kind traces the
 * manifolds of the hyperbolic orbit through drawManifolds. pelScaleOf gives the page-to-pel scale,
 * which sets the mark radius and the manifold tracer's grid.
 */
#include "engine/periodic_drawing.h"

#include <cmath>
#include <thread>

#include "platform/pmgpi.h"

namespace {

// The circle is drawn as a polygon of this many sides.
constexpr int CIRCLE_SIDES = 16;

void line(HPS hps, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const POINTL from{x0, y0}, to{x1, y1};
    GpiMove(hps, &from);
    GpiLine(hps, &to);
}

// radius is in page units; the polygon starts at angle 0 and its sixteenth side ends there again,
// closing the circle.
void mark(HPS hps, PagePoint c, int32_t radius, bool circle) {
    if (!circle) {
        line(hps, c.x - radius, c.y - radius, c.x + radius, c.y + radius);
        line(hps, c.x - radius, c.y + radius, c.x + radius, c.y - radius);
        return;
    }
    const POINTL start{c.x + radius, c.y};
    GpiMove(hps, &start);
    for (int i = 1; i <= CIRCLE_SIDES; ++i) {
        const double angle = TWO_PI * i / CIRCLE_SIDES;
        const POINTL next{c.x + static_cast<LONG>(std::lround(radius * std::cos(angle))),
                          c.y + static_cast<LONG>(std::lround(radius * std::sin(angle)))};
        GpiLine(hps, &next);
    }
}

}  // namespace

PelScale pelScaleOf(HPS hps) {
    PELWRITER writer;
    if (GpiQueryPelWriter(hps, &writer)) return PelScale{writer.pelsPerUnit, writer.identity};
    // Without a writer, the scale from a long stretch of page units.
    POINTL points[2] = {{0, 0}, {1'000'000, 0}};
    GpiConvert(hps, CVTC_PAGE, CVTC_DEVICE, 2, points);
    const double perUnit = (points[1].x - points[0].x) / 1e6;
    return perUnit == 1.0 ? PelScale{} : PelScale{perUnit, false};
}

void drawPeriodicMarks(HPS hps, const PlotFrame& frame, const ViewRanges& ranges, PlotJ plotJ,
                       const PeriodicOrbit& orbit, LONG color) {
    const PelScale scale = pelScaleOf(hps);
    // Dividing by the scale keeps marks the same size in pels: at 2 pels per unit the radius
    // halves in page units.
    const int32_t radius = static_cast<int32_t>(std::lround(PERIODIC_MARK_RADIUS / scale.pelsPerUnit));
    GpiSetColor(hps, color);
    for (const OrbitPoint& p : orbit.points) {
        if (p.theta < ranges.thetaMin || p.theta > ranges.thetaMax) continue;
        if (plotJ == PlotJ::Wrapped) {
            const double j = wrapAction(p.j);
            if (j >= ranges.jMin && j <= ranges.jMax) mark(hps, worldToPage(frame, j, p.theta), radius, orbit.stable);
            continue;
        }
        // Every image J + 2 pi m within the ranges.
        const double first = std::ceil((ranges.jMin - p.j) / TWO_PI);
        for (double m = first; p.j + m * TWO_PI <= ranges.jMax; ++m) {
            const double j = p.j + m * TWO_PI;
            if (j >= ranges.jMin) mark(hps, worldToPage(frame, j, p.theta), radius, orbit.stable);
        }
    }
}

bool drawPeriodicLine(const PictureRecord& record, const PeriodicDrawing& line, const PlotFrame& frame, HPS first,
                      HPS second, const std::atomic<bool>& stop, bool (*progress)(void*, uint64_t), void* context,
                      uint64_t* sweepsDrawn) {
    const PeriodicOrbitSearch search = findPeriodicOrbits(record.k, line.p, line.q);
    // No orbit to draw counts as a finished drawing.
    if (!search.found) return true;
    if (line.kind == PeriodicDrawing::Kind::Marks) {
        for (HPS hps : {first, second}) {
            if (!hps) continue;
            for (const PeriodicOrbit& orbit : search.orbits)
                drawPeriodicMarks(hps, frame, record.ranges, record.plotJ, orbit, line.colorIndex);
        }
        return true;
    }
    const PeriodicOrbit* orbit = hyperbolicOrbit(search);
    if (!orbit) return true;
    ManifoldJob job{record.k,       record.ranges,         frame, pelScaleOf(first), record.plotJ, *orbit,
                    line.colorIndex, line.stableColorIndex};
    // hardware_concurrency may report 0, so at least one worker runs.
    const int workers = std::max<int>(1, static_cast<int>(std::thread::hardware_concurrency()));
    const uint64_t drawn = drawManifolds(job, first, second, workers, line.sweeps, stop, progress, context);
    if (sweepsDrawn) *sweepsDrawn = drawn;
    // With sweeps 0 the drawing runs until it settles and succeeds unless stopped; otherwise it
    // succeeds only when every requested sweep was drawn.
    return line.sweeps == 0 ? !stop.load() : drawn == line.sweeps;
}
