// The help library's parser. It accepts exactly the documented format and
// rejects everything else with the line at fault, so that a damaged file is
// refused at start-up instead of showing half a panel later.
#include "platform/qt/help_library.h"

#include <algorithm>

namespace {

// Compared byte for byte with the first line after a leading BOM and a trailing CR are removed, so
// nothing, not even a comment or a blank line, may come before it.
constexpr std::string_view HEADER = "@help-library 1";
// The UTF-8 byte order mark; it is dropped only at the very start of the text, after the size
// check, so it still counts towards the limit.
constexpr std::string_view BOM = "\xEF\xBB\xBF";

// The offset of the first byte that is not well-formed UTF-8 (overlong forms,
// surrogates and values beyond U+10FFFF included), or npos.
size_t invalidUtf8At(std::string_view s) {
    // Each lead byte fixes the sequence's length, the smallest value that length may encode, and
    // its own payload bits; for example, C0 80 decodes to 0, below 0x80, and is refused as
    // overlong at the lead byte.
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t length;
        unsigned long min;
        unsigned long value;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2, min = 0x80, value = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, min = 0x800, value = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, value = c & 0x07;
        } else {
            // A continuation byte where a lead byte is expected, or a byte from F8 to FF.
            return i;
        }
        // A sequence cut off by the end of the text.
        if (s.size() - i < length) return i;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) return i;
            value = (value << 6) | (next & 0x3F);
        }
        // ED A0 80 decodes to 0xD800, a surrogate, and F4 90 80 80 decodes to 0x110000; both are
        // refused.
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return i;
        i += length;
    }
    return std::string_view::npos;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs count as blanks; CR is removed separately, and other control characters are
// refused before any trimming.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Panel numbers are 1 to 65535, in at most five decimal digits, so that a huge
// number is refused before it can overflow.
bool parsePanelNumber(std::string_view s, USHORT* number) {
    // "00007" passes as 7, but "000007" fails on its length; "0" and "65536" fail the range check
    // below.
    if (s.empty() || s.size() > 5) return false;
    unsigned long value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value == 0 || value > 0xFFFF) return false;
    *number = static_cast<USHORT>(value);
    return true;
}

// Reads line by line: lines of a block collect in blockText_ and become spans when the block is
// closed, and a panel is checked when the next "@panel" or "@end" finishes it.
class Parser {
public:
    HelpParseResult run(std::string_view text) {
        if (text.size() > HELP_MAX_LIBRARY_BYTES) return fail(0, "the file is larger than the limit");
        if (text.starts_with(BOM)) text.remove_prefix(BOM.size());
        if (text.empty()) return fail(0, "the file is empty");
        if (const size_t bad = invalidUtf8At(text); bad != std::string_view::npos)
            return fail(static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(bad), '\n')) + 1,
                        "not UTF-8 text");

        size_t pos = 0;
        while (pos < text.size()) {
            const size_t newline = text.find('\n', pos);
            // A last line without a newline is still taken, and a text ending in "\n" yields no
            // extra empty line.
            std::string_view line = newline == std::string_view::npos ? text.substr(pos) : text.substr(pos, newline - pos);
            pos = newline == std::string_view::npos ? text.size() : newline + 1;
            ++lineNumber_;
            // CRLF line endings are accepted.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // takeLine has already stored the error in result_ through fail().
            if (!takeLine(line)) return result_;
        }
        if (lineNumber_ == 0 || !headerSeen_) return fail(lineNumber_, "the header \"@help-library 1\" is missing");
        if (!ended_) return fail(lineNumber_, "no \"@end\" line: the file is truncated");
        if (result_.library.panels.empty()) return fail(lineNumber_, "the library has no panels");
        result_.ok = true;
        return std::move(result_);
    }

private:
    // Records the first error; the partial library is dropped.
    HelpParseResult fail(size_t line, const std::string& what) {
        // The whole result is reset, so the panels parsed so far are discarded and only the error
        // is kept.
        result_ = HelpParseResult{};
        result_.error = "line " + std::to_string(line) + ": " + what;
        return result_;
    }
    bool failLine(const std::string& what) {
        fail(lineNumber_, what);
        return false;
    }

    // The length and control-character checks come first, so they apply to comments and to lines
    // after "@end" as well.
    bool takeLine(std::string_view line) {
        if (line.size() > HELP_MAX_LINE_BYTES) return failLine("the line is too long");
        for (char c : line)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
                return failLine("a control character");
        if (!headerSeen_) {
            if (line != HEADER) return failLine("the header \"@help-library 1\" is missing");
            headerSeen_ = true;
            return true;
        }
        // Only a '#' in the first column marks a comment; an indented one is text.
        if (line.starts_with('#')) return true;
        if (ended_) return trim(line).empty() ? true : failLine("text after \"@end\"");
        if (trim(line).empty()) return closeBlock();
        // A line beginning with '@' is always a directive, even in the middle of a paragraph, so
        // text cannot begin with '@'.
        if (line.starts_with('@')) return directive(line);
        if (!inPanel_) return failLine("text outside a panel");
        if (line.starts_with("- ")) {
            if (!closeBlock()) return false;
            // "- " alone leaves an empty item, which closeBlock refuses.
            openBlock(HelpBlock::ListItem, trim(line.substr(2)));
        } else if (line.starts_with("  ") && blockOpen_ && blockKind_ == HelpBlock::ListItem) {
            appendToBlock(trim(line));
        } else if (blockOpen_ && blockKind_ == HelpBlock::Paragraph) {
            appendToBlock(trim(line));
        } else {
            if (!closeBlock()) return false;
            openBlock(HelpBlock::Paragraph, trim(line));
        }
        return true;
    }

    bool directive(std::string_view line) {
        size_t split = 0;
        while (split < line.size() && !isBlank(line[split])) ++split;
        const std::string_view name = line.substr(0, split);
        const std::string_view rest = trim(line.substr(split));
        if (name == "@panel") return startPanel(rest);
        if (name == "@index") {
            // "@index" does not close the open block: a paragraph continues across it.
            if (!inPanel_) return failLine("\"@index\" outside a panel");
            if (rest.empty()) return failLine("\"@index\" without a term");
            if (rest.size() > HELP_MAX_TITLE_BYTES) return failLine("the index term is too long");
            currentPanel().indexTerms.emplace_back(rest);
            return true;
        }
        if (name == "@end") {
            if (!rest.empty()) return failLine("text after \"@end\"");
            if (!finishPanel()) return false;
            ended_ = true;
            return true;
        }
        return failLine("unknown directive \"" + std::string(name) + "\"");
    }

    bool startPanel(std::string_view rest) {
        // Finishing first stores the previous panel's open block and checks that panel before this
        // one is added.
        if (!finishPanel()) return false;
        size_t split = 0;
        while (split < rest.size() && !isBlank(rest[split])) ++split;
        USHORT number;
        if (!parsePanelNumber(rest.substr(0, split), &number))
            return failLine("\"@panel\" needs a number from 1 to 65535");
        const std::string_view title = trim(rest.substr(split));
        if (title.empty()) return failLine("panel " + std::to_string(number) + " has no title");
        if (title.size() > HELP_MAX_TITLE_BYTES) return failLine("the title is too long");
        HelpLibrary& library = result_.library;
        // The map entry is set before push_back, so it holds the new panel's position in panels.
        if (library.byNumber.count(number)) return failLine("panel " + std::to_string(number) + " is defined twice");
        library.byNumber[number] = library.panels.size();
        library.panels.push_back(HelpPanel{number, std::string(title), {}, {}});
        inPanel_ = true;
        panelLine_ = lineNumber_;
        return true;
    }

    bool finishPanel() {
        if (!closeBlock()) return false;
        // A panel with only a title and index terms is refused at its "@panel" line, not at the
        // line where it ended.
        if (inPanel_ && currentPanel().blocks.empty()) {
            fail(panelLine_, "panel " + std::to_string(currentPanel().number) + " has no text");
            return false;
        }
        inPanel_ = false;
        return true;
    }

    // Callers reach this only while inPanel_ is set: blocks open only inside a panel, and "@index"
    // checks inPanel_.
    HelpPanel& currentPanel() { return result_.library.panels.back(); }

    void openBlock(HelpBlock::Kind kind, std::string_view text) {
        blockOpen_ = true;
        blockKind_ = kind;
        blockText_ = text;
        blockLine_ = lineNumber_;
    }

    void appendToBlock(std::string_view text) {
        // Continuation lines are joined by one space, after being trimmed.
        blockText_ += ' ';
        blockText_ += text;
    }

    // Splits the block's text into runs of text and links.
    bool closeBlock() {
        if (!blockOpen_) return true;
        blockOpen_ = false;
        HelpBlock block{blockKind_, {}};
        const std::string_view s = blockText_;
        // Only a list item can be empty ("- " alone); it would count as a
        // panel's text while showing none.
        if (s.empty()) return failBlock("a list item without text");
        std::string plain;
        size_t i = 0;
        while (i < s.size()) {
            // "See [[12|Colors]] now." gives the spans "See ", "Colors" linking to 12, and "
            // now."; a "]]" with no "[[" before it stays plain text.
            const size_t open = s.find("[[", i);
            if (open == std::string_view::npos) {
                plain += s.substr(i);
                break;
            }
            plain += s.substr(i, open - i);
            const size_t close = s.find("]]", open + 2);
            if (close == std::string_view::npos) return failBlock("a link without \"]]\"");
            const std::string_view inner = s.substr(open + 2, close - open - 2);
            // In "[[1|a [[2|b]]" the first "]]" closes the outer link, whose inner text still
            // contains "[[".
            if (inner.find("[[") != std::string_view::npos) return failBlock("a link inside a link");
            // The first '|' ends the number, so the label may contain further bars.
            const size_t bar = inner.find('|');
            if (bar == std::string_view::npos) return failBlock("a link without \"|\"");
            USHORT target;
            // Whether the target panel exists is not checked here.
            if (!parsePanelNumber(inner.substr(0, bar), &target))
                return failBlock("a link needs a panel number from 1 to 65535");
            const std::string_view label = trim(inner.substr(bar + 1));
            if (label.empty()) return failBlock("a link without text");
            // Plain text keeps its spaces and is only added when non-empty; link labels are
            // trimmed, and their link is never 0 because 0 is refused as a number.
            if (!plain.empty()) block.spans.push_back(HelpSpan{std::move(plain), 0});
            plain.clear();
            block.spans.push_back(HelpSpan{std::string(label), target});
            i = close + 2;
        }
        if (!plain.empty()) block.spans.push_back(HelpSpan{std::move(plain), 0});
        currentPanel().blocks.push_back(std::move(block));
        return true;
    }
    bool failBlock(const std::string& what) {
        fail(blockLine_, what);
        return false;
    }

    HelpParseResult result_;
    size_t lineNumber_ = 0;
    bool headerSeen_ = false;
    bool ended_ = false;
    bool inPanel_ = false;
    // The line of the current panel's "@panel", used when that panel turns out to have no text.
    size_t panelLine_ = 0;
    bool blockOpen_ = false;
    HelpBlock::Kind blockKind_ = HelpBlock::Paragraph;
    std::string blockText_;
    // The line where the open block began, which failBlock reports.
    size_t blockLine_ = 0;
};

}  // namespace

// A new Parser for each call, since its state runs from the first line to the last.
HelpParseResult parseHelpLibrary(std::string_view text) { return Parser().run(text); }

bool isValidUtf8(std::string_view text) { return invalidUtf8At(text) == std::string_view::npos; }
