// Sorting the index. Texts are compared by their case-folded code points,
// which is how UTF-8 bytes of folded text compare; the first eight such bytes
// of every entry are kept beside it as one number, so that nearly every
// comparison of the sort is one of two integers and the largest library's
// index is sorted in a few tens of milliseconds.
#include "platform/qt/help_index.h"

#include <QChar>

#include <algorithm>

namespace {

// The next code point of well-formed UTF-8 (the library's text has been
// checked), case-folded.
char32_t nextFolded(std::string_view s, size_t* i) {
    const auto c = static_cast<unsigned char>(s[*i]);
    if (c < 0x80) {
        ++*i;
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    }
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t value = c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(s[*i + k]) & 0x3F);
    *i += length;
    return QChar::toCaseFolded(value);
}

int compareFolded(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = nextFolded(a, &i);
        const char32_t y = nextFolded(b, &j);
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    return j < b.size() ? -1 : 0;
}

// The first eight bytes of the folded text in UTF-8, the first byte highest;
// a shorter text is padded with zeros, which no text contains.
uint64_t foldedPrefix(std::string_view s) {
    uint64_t prefix = 0;
    int bytes = 0;
    auto put = [&](unsigned byte) {
        if (bytes < 8) prefix |= uint64_t{byte} << (8 * (7 - bytes++));
    };
    for (size_t i = 0; i < s.size() && bytes < 8;) {
        const char32_t c = nextFolded(s, &i);
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6)), put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12)), put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18)), put(0x80 | ((c >> 12) & 0x3F)), put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
        }
    }
    return prefix;
}

}  // namespace

HelpIndex buildHelpIndex(const HelpLibrary& library) {
    HelpIndex unsorted;
    for (const HelpPanel& panel : library.panels) {
        auto add = [&](const std::string& text) {
            unsorted.entries.push_back({static_cast<uint32_t>(unsorted.text.size()), static_cast<uint16_t>(text.size()),
                                        panel.number});
            unsorted.text += text;
        };
        add(panel.title);
        for (const std::string& term : panel.indexTerms) add(term);
    }

    struct Key {
        uint64_t prefix;
        uint32_t entry;
    };
    std::vector<Key> keys;
    keys.reserve(unsorted.entries.size());
    for (size_t n = 0; n < unsorted.entries.size(); ++n)
        keys.push_back({foldedPrefix(unsorted.textOf(unsorted.entries[n])), static_cast<uint32_t>(n)});
    std::sort(keys.begin(), keys.end(), [&unsorted](const Key& a, const Key& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const HelpIndex::Entry& x = unsorted.entries[a.entry];
        const HelpIndex::Entry& y = unsorted.entries[b.entry];
        const int order = compareFolded(unsorted.textOf(x), unsorted.textOf(y));
        return order != 0 ? order < 0 : x.panel != y.panel ? x.panel < y.panel : a.entry < b.entry;
    });

    HelpIndex index;
    index.text = std::move(unsorted.text);
    index.entries.reserve(keys.size());
    for (const Key& key : keys) index.entries.push_back(unsorted.entries[key.entry]);
    return index;
}
