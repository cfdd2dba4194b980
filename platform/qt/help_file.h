// Finding and reading the help library's file. Only a regular file is read,
// and never for longer than a short time, so that a FIFO, a device, a file
// that never ends or one on a stalled network or FUSE file system cannot hold
// up the program's start.
#pragma once

#include <chrono>
#include <string>
#include <vector>

// How long finding and reading the library may take.
inline constexpr std::chrono::milliseconds HELP_READ_TIME_LIMIT{2000};

// A folder to look in, or, with an empty folder, why a place cannot be used
// ("DEZORIR_HELP_PATH is not valid UTF-8").
struct HelpSearchPlace {
    std::string folder;
    std::string unusable;
};

struct HelpFileSearch {
    enum Outcome { Found, NotFound, Refused } outcome = NotFound;
    std::string path;   // of the file found or refused
    std::string bytes;  // the file's content when found
    // Each place passed over, and a refusal, as "where: why".
    std::vector<std::string> notes;
};

// Looks for the file `name` in the places in order. The first regular file of
// that name is read; anything else of that name is passed over. A file that
// cannot be opened, is larger than maxBytes, or is not read in full within
// the time limit is refused, which ends the search.
HelpFileSearch findHelpFile(const std::vector<HelpSearchPlace>& places, const std::string& name, size_t maxBytes,
                            std::chrono::milliseconds timeLimit = HELP_READ_TIME_LIMIT);
