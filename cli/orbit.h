// One orbit's numbers and points from the command line: "dezorir
// --orbit-info" and "dezorir --export-orbit".
#pragma once

#include "cli/options.h"

// Prints the orbit's numbers on stdout, one line of JSON or, with --format
// text, a table; returns 0.
int orbitInfoCommand(const CommandLine& command);

// Writes the orbit's points to the --out file as CSV, showing progress on a
// terminal as a render does; returns 0, or EXIT_BAD_ARGUMENTS with a line on
// stderr when the file cannot be written (the target is then unchanged).
int exportOrbitCommand(const CommandLine& command);
