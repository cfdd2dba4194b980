// The layer's record of the tones it was asked to play, which the testing
// interface hands out.
#pragma once

#include <vector>

#include "platform/testing.h"

void recordBeep(ULONG frequencyHz, ULONG durationMs);
std::vector<TestBeep> recordedBeeps();
void clearRecordedBeeps();
