// The placement of a worker's batch: the pel on the first space of each
// iterate, in the vector lanes the processor offers, chosen at run time.
#pragma once

#include "engine/portrait_shared.h"
#include "plot/frame.h"

namespace portrait {

// The pel of every iterate on the first space, as GpiPlacePel gives it for
// the page position worldToPage gives: the batch's placed offsets and runs
// of the iterates the clip lets through and whose pels' owners (the batch's
// table) let their runs take them, in batch order. Only the iterates added
// to the path since the last call are placed; a batch placed as stepped is
// left as it is.
void placeBatch(Batch& b, const PlotFrame& frame);

// Places the whole batch again, with the placement and owners it holds now.
void placeBatchAnew(Batch& b, const PlotFrame& frame, double k);

// Steps `count` orbits of a block `rounds` times, orbit i at (j[i], theta[i])
// of run run[i], with the map's own sine as stepOrbitBlock does, and places
// each point before its step as placeBatch would, after the batch's placed
// ones. The path is not written: the batch keeps where the step began.
void stepAndPlace(Batch& b, const PlotFrame& frame, double k, size_t count, int rounds, double* j, double* theta,
                  const uint32_t* run);

// Writes the path of a batch placed as stepped, from where its block steps
// began: the same iterates, bit for bit.
void keepPath(Batch& b, double k);

// The name of the instruction set placeBatch runs with now, as Highway names
// its targets.
const char* placementTarget();

}  // namespace portrait
