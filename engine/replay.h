// Drawing a picture again from its record.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/picture.h"
#include "platform/os2def.h"
#include "plot/frame.h"

// How often a replay asks its progress function, in iterates.
inline constexpr uint64_t REPLAY_PROGRESS_STEP = uint64_t{1} << 20;

// Draws the runs of a record onto one presentation space or onto two (a
// window and its bitmap), with the pels of drawing them in order exactly as
// the tracer drew them: each space
// in page units and clipped to the frame's plot area, each run from its start
// in its colour for its iterates, with the record's K and sine. Each run's
// point reached (the first not drawn) goes to (*reached)[run] when reached
// is given; the vector is sized to the runs. progress(done, total)
// is asked every REPLAY_PROGRESS_STEP iterates; when it says false the replay
// returns false at once and touches the spaces no more (the function may have
// let a relayout destroy them). The spaces keep the clip and colour otherwise.
// The runs are drawn in parallel by the portrait's workers (`workers` of
// them; 0 for one per core), which may draw a later run before an earlier
// one but give each pel the colour of the last run on it; progress is then
// asked on the calling thread while no worker writes. Where a space gives no pel writer the runs are drawn in turn.
bool replayPicture(const PictureRecord& record, const PlotFrame& frame, HPS first, HPS second,
                   const std::function<bool(uint64_t done, uint64_t total)>& progress,
                   std::vector<OrbitPoint>* reached = nullptr, int workers = 0);

// The same, one run after another on the calling thread, one step after
// another, as the tracer drew them.
bool replayPictureInTurn(const PictureRecord& record, const PlotFrame& frame, HPS first, HPS second,
                         const std::function<bool(uint64_t done, uint64_t total)>& progress,
                         std::vector<OrbitPoint>* reached = nullptr);
