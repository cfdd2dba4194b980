// The placement of a worker's batch: the pel on the first space of each
// iterate, in the vector lanes the processor offers, chosen at run time.
#pragma once

#include "engine/portrait_shared.h"
#include "plot/frame.h"

namespace portrait {

// The pel of every iterate on the first space, as GpiPlacePel gives it for
// the page position worldToPage gives: the batch's placed offsets and runs
// of the iterates the clip lets through, in batch order.
void placeBatch(Batch& b, const PlotFrame& frame);

// The name of the instruction set placeBatch runs with now, as Highway names
// its targets.
const char* placementTarget();

}  // namespace portrait
