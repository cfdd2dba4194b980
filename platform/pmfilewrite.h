// A file written in pieces and put in place whole, where the platform had no
// such service: it is written under a temporary name in the target's folder
// and renamed over the target only at the end, so a cancelled or failed write
// leaves the target as it was and nothing else behind.
#pragma once

#include <cstddef>
#include <string>

#include "platform/os2def.h"

struct FileWriteRec;
using HFILEWRITE = FileWriteRec*;

// Starts the file; null with *error (if given) set, a sentence for the person
// ("Cannot write /x/y.csv: Permission denied."), when it cannot be. An
// existing folder, pipe or device at the path is refused, not replaced.
HFILEWRITE FileWriteBegin(PCSZ path, std::string* error);
// Appends bytes; FALSE with *error set when the system refuses them (the
// handle stays to be discarded).
BOOL FileWriteData(HFILEWRITE file, const char* data, size_t size, std::string* error);
// Puts the complete file in place of the target and frees the handle; FALSE
// with *error set when that fails, and then nothing is left behind.
BOOL FileWriteCommit(HFILEWRITE file, std::string* error);
// Drops what was written and frees the handle; the target stays as it was.
void FileWriteDiscard(HFILEWRITE file);
