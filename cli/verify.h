// Checking a saved picture against its record, for "dezorir --verify".
#pragma once

#include "cli/options.h"

// Draws the picture named by command.picture again from its record, off
// screen at the picture's size, and compares every orbit's end point bit for
// bit and then every pel with the file's. Prints one line of verdict on
// stdout and returns 0 when everything agrees, EXIT_DIFFERS when something
// differs (the line names the first orbit or pel that does), and
// EXIT_BAD_ARGUMENTS, with a line on stderr, for a file it cannot read.
// While it draws it says on stderr what a render says, unless --quiet.
int verifyCommand(const CommandLine& command);
