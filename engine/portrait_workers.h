// The portrait's workers, for the engine's other multi-orbit drawing.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/portrait.h"

// Draws the job as drawPortrait does, with `workers` threads of its own while
// the calling thread watches: each time the iterates drawn pass a multiple of
// watchEvery, it flushes the writers and calls watch(iterates drawn) outside
// the critical section, while no worker writes. When watch says false, or a space's writer has
// lost its surface meanwhile, the workers end without touching the spaces
// again, and so does the call, with false. Where a space gives no pel writer
// nothing is drawn and the result is false with progress.drawn empty: the
// caller draws in turn itself then.
bool drawPortraitWatched(const PortraitJob& job, HPS first, HPS second, int workers, PortraitProgress& progress,
                         uint64_t watchEvery, const std::function<bool(uint64_t drawn)>& watch);

// Whether both spaces (the second where given) have pel writers now.
bool portraitSpacesHaveWriters(HPS first, HPS second);
