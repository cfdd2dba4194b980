// Any bytes as the help library file. The reader must not crash or hang, must
// explain every refusal with a line number, and must hand back only libraries
// that hold its own promises: every panel has a number, a title and text, the
// index by number is complete, and links lead to panel numbers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/qt/help_library.h"

namespace {

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "help library: %s\n", what);
    std::abort();
}

// Tabs are allowed anywhere in the file; line ends never reach a panel.
bool hasControlCharacter(std::string_view s) {
    for (char c : s)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return true;
    return false;
}

bool isTrimmed(std::string_view s) {
    return !s.empty() && s.front() != ' ' && s.front() != '\t' && s.back() != ' ' && s.back() != '\t';
}

void checkAccepted(const HelpLibrary& library) {
    require(!library.panels.empty(), "accepted a library without panels");
    require(library.byNumber.size() == library.panels.size(), "the index by number misses panels");
    for (size_t i = 0; i < library.panels.size(); ++i) {
        const HelpPanel& panel = library.panels[i];
        require(panel.number != 0, "a panel without a number");
        require(library.find(panel.number) == &panel, "a panel's number does not find it");
        require(isTrimmed(panel.title), "a panel without a title, or with blanks around it");
        require(panel.title.size() <= HELP_MAX_TITLE_BYTES, "a title beyond the limit");
        require(!hasControlCharacter(panel.title), "a control character in a title");
        require(!panel.blocks.empty(), "a panel without text");
        bool hasText = false;
        for (const HelpBlock& block : panel.blocks) {
            require(block.kind == HelpBlock::Paragraph || block.kind == HelpBlock::ListItem, "a block of no kind");
            require(!block.spans.empty(), "an empty paragraph or list item");
            for (const HelpSpan& span : block.spans) {
                require(!span.text.empty(), "an empty run of text");
                require(!hasControlCharacter(span.text), "a control character in a panel's text");
                if (span.link != 0) require(isTrimmed(span.text), "a link without text, or with blanks around it");
                hasText = hasText || span.text.find_first_not_of(" \t") != std::string::npos;
            }
        }
        require(hasText, "a panel whose text is all blank");
        for (const std::string& term : panel.indexTerms) {
            require(isTrimmed(term), "an empty index term, or one with blanks around it");
            require(term.size() <= HELP_MAX_TITLE_BYTES, "an index term beyond the limit");
            require(!hasControlCharacter(term), "a control character in an index term");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const HelpParseResult result = parseHelpLibrary(text);
    if (result.ok) {
        require(result.error.empty(), "an accepted library with an error");
        checkAccepted(result.library);
    } else {
        require(result.error.starts_with("line "), "a refusal that names no line");
        require(result.library.panels.empty() && result.library.byNumber.empty(),
                "a refusal that keeps part of the library");
    }
    return 0;
}
