// What drawing orbits one after another on the calling thread needs, as the
// replay in turn and a portrait on spaces without pel writers draw them.
#pragma once

#include <atomic>
#include <utility>

#include "engine/orbit.h"
#include "platform/pmgpi.h"
#include "plot/bitmap.h"

// A fixed K, in the form traceOrbit reads it.
struct FixedK {
    std::atomic<double> k;
};

// Where a space gives no pel writer, each pel goes through GpiSetPel.
struct CalledPels {
    HPS hps;
    void setPel(PagePoint p) {
        if (!hps) return;
        const POINTL point{p.x, p.y};
        GpiSetPel(hps, &point);
    }
};

// A space in page units, clipped to the frame's plot area.
inline void preparePlotSpace(HPS hps, const PlotFrame& frame) {
    const SIZEL pageSize{0, 0};
    GpiSetPS(hps, &pageSize, PU_HIMETRIC);
    setPlotClip(hps, frame);
}

// traceOrbit with a picture's sine and plotting of J.
template <class... Args>
OrbitPoint traceWith(MapSine sine, PlotJ plot, Args&&... args) {
    if (plot == PlotJ::Wrapped) {
        if (sine == MapSine::System) return traceOrbit<MapSine::System, PlotJ::Wrapped>(std::forward<Args>(args)...);
        return traceOrbit<MapSine::Exact, PlotJ::Wrapped>(std::forward<Args>(args)...);
    }
    if (sine == MapSine::System) return traceOrbit<MapSine::System>(std::forward<Args>(args)...);
    return traceOrbit<MapSine::Exact>(std::forward<Args>(args)...);
}
