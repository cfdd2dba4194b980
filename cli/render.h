// Drawing a picture without a window and writing it to a file, for
// "dezorir --render".
#pragma once

#include "cli/options.h"

// Reads the --from picture, plans, draws and writes; says on stderr, in one
// line, why it refused. Returns the exit code: 0 when the file is written,
// EXIT_BAD_ARGUMENTS otherwise. Selects Qt's offscreen platform itself, so it
// needs no display.
int renderCommand(const CommandLine& command);
