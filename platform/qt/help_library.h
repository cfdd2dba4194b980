// The help library: a text file of numbered panels (format in
// docs/help-library-format.md), parsed strictly into memory.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os2def.h"

// Limits that keep a damaged or hostile file from costing memory or time.
inline constexpr size_t HELP_MAX_LIBRARY_BYTES = 4u << 20;
inline constexpr size_t HELP_MAX_LINE_BYTES = 4000;
inline constexpr size_t HELP_MAX_TITLE_BYTES = 200;

// A run of text, or a link to another panel when `link` is not 0.
struct HelpSpan {
    std::string text;
    USHORT link = 0;
};

struct HelpBlock {
    enum Kind { Paragraph, ListItem } kind = Paragraph;
    std::vector<HelpSpan> spans;
};

struct HelpPanel {
    USHORT number = 0;
    std::string title;
    std::vector<HelpBlock> blocks;
    std::vector<std::string> indexTerms;  // extra index entries besides the title
};

struct HelpLibrary {
    std::vector<HelpPanel> panels;  // in file order
    std::map<USHORT, size_t> byNumber;

    const HelpPanel* find(USHORT number) const {
        auto found = byNumber.find(number);
        return found == byNumber.end() ? nullptr : &panels[found->second];
    }
};

struct HelpParseResult {
    bool ok = false;
    std::string error;  // "line N: what is wrong" when not ok
    HelpLibrary library;
};

HelpParseResult parseHelpLibrary(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values beyond U+10FFFF).
bool isValidUtf8(std::string_view text);
