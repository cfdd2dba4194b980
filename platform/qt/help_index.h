// The help window's index: every panel by its title and by its index terms,
// alphabetically without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/help_library.h"

struct HelpIndex {
    struct Entry {
        uint32_t offset;  // of the entry's text in `text`
        uint16_t length;
        USHORT panel;
    };
    // The texts of all entries one after another, so that the index of the
    // largest library costs no allocation per entry.
    std::string text;
    std::vector<Entry> entries;  // in index order

    std::string_view textOf(const Entry& entry) const { return std::string_view(text).substr(entry.offset, entry.length); }
};

// Entries of equal text (without regard to case) stay in panel order.
HelpIndex buildHelpIndex(const HelpLibrary& library);
