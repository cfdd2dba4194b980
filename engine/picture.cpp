/*
 * Turns a picture record (K, the view ranges, the wrap flag, an optional chaos map, the orbit runs
 * and the periodic orbit lines) into a text record of one item per line, and reads one back.
 * formatPicture writes a fixed order: the magic word and version, k, ranges, an optional wrap
 * line, an optional chaos line, then the runs, each preceded by the periodic lines that came
 * before it. parsePicture expects exactly that order and restores each periodic line's place
 * through afterRuns. The version decides whether orbit lines carry end points, and parsing checks
 * every field against its limits and reports the failing line by number.
 */
#include "engine/picture.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "engine/periodic_orbits.h"

namespace {

constexpr const char* MAGIC = "dezorir-picture";
// What a message quotes of a field read from a file, at most.
constexpr size_t EXCERPT_BYTES = 24;

// %.17g writes 17 significant digits, enough for strtod to restore the same double. The leading
// blank is the field separator, so callers append straight after a keyword.
void appendNumber(std::string& out, double v) {
    char text[40];
    std::snprintf(text, sizeof text, " %.17g", v);
    out += text;
}

// The record's lines, read one by one; each line splits into fields at
// single blanks.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}

    // Gives false only once the text is used up. A final newline leaves nothing behind, so "end\n"
    // yields one line and "end\n\n" yields two, the second empty.
    bool next(std::vector<std::string_view>* fields) {
        if (rest_.empty()) return false;
        const size_t end = rest_.find('\n');
        std::string_view line = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
        ++number_;
        fields->clear();
        size_t start = 0;
        // Each blank ends a field, so two blanks in a row give an empty field, which every reader
        // rejects. An empty line gives one empty field rather than none, and a '\r' before the
        // newline stays part of the last field.
        while (start <= line.size()) {
            const size_t blank = line.find(' ', start);
            fields->push_back(line.substr(start, blank == std::string_view::npos ? line.npos : blank - start));
            if (blank == std::string_view::npos) break;
            start = blank + 1;
        }
        return true;
    }
    size_t number() const { return number_; }

private:
    std::string_view rest_;
    size_t number_ = 0;
};

// A whole field as a finite double, nothing before or after it. A zero reads
// as +0 unless the sign is kept: an end point is compared bit for bit.
bool readDouble(std::string_view field, double* value, bool keepSign = false) {
    // The 40-byte cap keeps the copy and its terminator within text. A leading '+' is refused even
    // though strtod would take it.
    if (field.empty() || field.size() > 40 || field.front() == ' ' || field.front() == '+') return false;
    char text[48];
    std::memcpy(text, field.data(), field.size());
    text[field.size()] = '\0';
    char* end = nullptr;
    errno = 0;
    // strtod must consume the whole field. It also accepts inf and nan, and those fail the
    // finiteness check.
    const double v = std::strtod(text, &end);
    if (end != text + field.size() || !std::isfinite(v)) return false;
    *value = v == 0.0 && !keepSign ? 0.0 : v;
    return true;
}

// A whole field of decimal digits as an unsigned count up to limit.
bool readCount(std::string_view field, uint64_t limit, uint64_t* value) {
    if (field.empty() || field.size() > 20) return false;
    uint64_t v = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Checks that v * 10 + digit stays within limit before computing it, so nothing overflows.
        // With limit 1000 and v = 100, digit 0 passes (100 <= 1000 / 10), but digit 1 fails (100 >
        // 999 / 10 = 99). Leading zeros are accepted.
        if (digit > limit || v > (limit - digit) / 10) return false;
        v = v * 10 + digit;
    }
    *value = v;
    return true;
}

// A field read from a file, as a message may quote it: short, and with every
// byte that is not printable ASCII escaped, so that a terminal or a message
// box shows it as text and never acts on it.
std::string excerpt(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size() && i < EXCERPT_BYTES; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        // The backslash itself is doubled, so a \x sequence in the excerpt always comes from an
        // escaped byte.
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        }
    }
    // Only the first 24 bytes are shown, and the dots mark that more were cut.
    if (field.size() > EXCERPT_BYTES) out += "...";
    return out;
}

// The fields of an orbit line, its name included, in a version of the record.
// Version 1 was drawn with the system's sine and knows no end points.
size_t orbitFields(uint64_t version) { return version == 1 ? 5 : 7; }

std::string lineError(size_t line, const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "line %zu of the picture record: %s", line, what);
    return text;
}

// A colour index field: one of the colours given, a negative one with a
// minus sign.
bool readColor(std::string_view field, std::span<const LONG> colors, LONG* color) {
    // A lone "-" is not taken as a sign: it reaches readCount unchanged and fails. "-0" reads as
    // 0.
    const bool negative = field.size() > 1 && field[0] == '-';
    uint64_t magnitude = 0;
    if (!readCount(negative ? field.substr(1) : field, 1000, &magnitude)) return false;
    const LONG c = negative ? -static_cast<LONG>(magnitude) : static_cast<LONG>(magnitude);
    if (std::find(colors.begin(), colors.end(), c) == colors.end()) return false;
    *color = c;
    return true;
}

// The lines of the periodic orbit types drawn after the first `runs` runs.
void appendPeriodicLines(std::string& out, const PictureRecord& record, size_t runs, bool last) {
    for (const PeriodicDrawing& d : record.periodic) {
        // Between runs, only the lines whose afterRuns equals r are written. The last call takes
        // every line with afterRuns at or beyond the run count, so none is dropped even when
        // afterRuns exceeds it.
        if (last ? d.afterRuns < runs : d.afterRuns != runs) continue;
        const std::string type = ' ' + std::to_string(d.p) + ' ' + std::to_string(d.q) + ' ';
        if (d.kind == PeriodicDrawing::Kind::Marks)
            out += "periodic" + type + std::to_string(d.colorIndex) + '\n';
        else
            out += "manifolds" + type + std::to_string(d.colorIndex) + ' ' + std::to_string(d.stableColorIndex) +
                   ' ' + std::to_string(d.sweeps) + '\n';
    }
}

bool isPeriodicLine(const std::vector<std::string_view>& f) {
    return !f.empty() && (f[0] == "periodic" || f[0] == "manifolds");
}

// A periodic or manifolds line, checked whole; the message when not.
const char* readPeriodicLine(const std::vector<std::string_view>& f, std::span<const LONG> colors,
                             PeriodicDrawing* d) {
    const bool marks = f[0] == "periodic";
    // A marks line has four fields and a manifolds line six, the keyword included.
    if (f.size() != (marks ? 4u : 6u))
        return marks ? "a periodic line must read \"periodic P Q COLOR\"."
                     : "a manifolds line must read \"manifolds P Q UNSTABLECOLOR STABLECOLOR SWEEPS\".";
    uint64_t p = 0, q = 0;
    // Q is read first so that P's limit can be Q, which gives 0 <= P <= Q.
    if (!readCount(f[2], PERIODIC_MAX_Q, &q) || q < 1 || !readCount(f[1], q, &p))
        return "a periodic orbit's type must be P Q with Q from 1 to 10000 and P from 0 to Q.";
    // gcd(0, 1) is 1, so 0/1 passes, while 0/Q for Q > 1 and types such as 2/4 are refused.
    if (std::gcd(p, q) != 1) return "a periodic orbit's type P/Q must be in lowest terms.";
    d->kind = marks ? PeriodicDrawing::Kind::Marks : PeriodicDrawing::Kind::Manifolds;
    d->p = static_cast<int64_t>(p);
    d->q = static_cast<int64_t>(q);
    if (!readColor(f[3], colors, &d->colorIndex) || (!marks && !readColor(f[4], colors, &d->stableColorIndex)))
        return "a periodic orbit's colour is not one of the sixteen colours.";
    // Sweeps of 0 are refused here, so a parsed record never asks for manifolds drawn until they
    // settle.
    if (!marks && (!readCount(f[5], PICTURE_MAX_SWEEPS, &d->sweeps) || d->sweeps < 1))
        return "the sweeps of manifolds must be a whole number from 1 to 1000000.";
    return nullptr;
}

// The chaos map's line: "chaos COLUMNS ROWS ITERATES INDICATOR TOP", TOP
// "auto" or the scale's top as a number.
std::string formatChaosLine(const ChaosMapParams& params) {
    std::string out = "chaos " + std::to_string(params.columns) + ' ' + std::to_string(params.rows) + ' ' +
                      std::to_string(params.iterates) + ' ' + chaosIndicatorName(params.indicator);
    // A top of 0 or below is written as auto, and auto reads back as 0, so the two round-trip.
    if (params.scaleTop > 0.0) appendNumber(out, params.scaleTop);
    else out += " auto";
    return out + '\n';
}

bool parseChaosLine(const std::vector<std::string_view>& f, ChaosMapParams* params, std::string* what) {
    if (f.size() != 6) {
        *what = "the chaos map line must read \"chaos COLUMNS ROWS ITERATES ftle|fli TOP\".";
        return false;
    }
    uint64_t columns = 0, rows = 0, iterates = 0;
    if (!readCount(f[1], CHAOS_MAX_SIDE, &columns) || columns < 1 || !readCount(f[2], CHAOS_MAX_SIDE, &rows) ||
        rows < 1) {
        *what = "the chaos map's columns and rows must be whole numbers from 1 to 4096.";
        return false;
    }
    if (!readCount(f[3], CHAOS_MAX_ITERATES, &iterates) || iterates < 1) {
        *what = "the chaos map's iterates must be a whole number from 1 to 10000000.";
        return false;
    }
    ChaosIndicator indicator;
    if (!parseChaosIndicator(std::string(f[4]), &indicator)) {
        *what = "the chaos map's indicator must be ftle or fli.";
        return false;
    }
    double top = 0.0;
    // The negated comparison also refuses 0, the value that auto stands for.
    if (f[5] != "auto" && (!readDouble(f[5], &top) || !(top > 0.0))) {
        *what = "the chaos map's scale top must be auto or a number above 0.";
        return false;
    }
    *params = ChaosMapParams{static_cast<int>(columns), static_cast<int>(rows), iterates, indicator, top};
    return true;
}

}  // namespace

// A record drawn with the system's sine is written as version 1, and parsing version 1 sets
// MapSine::System again, so the sine survives a round trip.
int pictureVersion(const PictureRecord& record) { return record.sine == MapSine::Exact ? PICTURE_VERSION : 1; }

std::string formatPicture(const PictureRecord& record) {
    const int version = pictureVersion(record);
    std::string out = MAGIC;
    out += ' ';
    out += std::to_string(version);
    out += "\nk";
    appendNumber(out, record.k);
    out += "\nranges";
    appendNumber(out, record.ranges.jMin);
    appendNumber(out, record.ranges.thetaMin);
    appendNumber(out, record.ranges.jMax);
    appendNumber(out, record.ranges.thetaMax);
    out += '\n';
    if (record.plotJ == PlotJ::Wrapped) out += "wrap 1\n";
    if (record.hasChaosMap) out += formatChaosLine(record.chaosMap);
    // Each run is preceded by the periodic lines added before it. This mirrors the parser, which
    // stamps each periodic line with the number of runs read so far.
    for (size_t r = 0; r < record.runs.size(); ++r) {
        appendPeriodicLines(out, record, r, false);
        const OrbitRun& run = record.runs[r];
        out += "orbit";
        appendNumber(out, run.start.j);
        appendNumber(out, run.start.theta);
        out += ' ' + std::to_string(run.colorIndex) + ' ' + std::to_string(run.iterates);
        if (version >= 2) {
            appendNumber(out, run.end.j);
            appendNumber(out, run.end.theta);
        }
        out += '\n';
    }
    appendPeriodicLines(out, record, record.runs.size(), true);
    out += "end\n";
    return out;
}

bool pictureBlank(const PictureRecord& record) {
    return record.runs.empty() && record.periodic.empty() && !record.hasChaosMap;
}

uint64_t pictureIterates(const PictureRecord& record) {
    uint64_t total = 0;
    // For a parsed record, PICTURE_MAX_RUNS times PICTURE_MAX_ITERATES bounds this sum.
    for (const OrbitRun& run : record.runs) total += run.iterates;
    return total;
}

uint64_t chaosMapIterates(const PictureRecord& record) {
    if (!record.hasChaosMap) return 0;
    const ChaosMapParams& s = record.chaosMap;
    // Each factor is widened before multiplying, so the product is taken in 64 bits rather than in
    // int.
    return static_cast<uint64_t>(s.columns) * static_cast<uint64_t>(s.rows) * s.iterates;
}

bool parsePicture(std::string_view text, std::span<const LONG> colors, PictureRecord* record, std::string* error) {
    const auto fail = [error](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    // The size is checked before any line is split.
    if (text.size() > PICTURE_MAX_TEXT) return fail("the picture record is larger than 8 MiB.");
    Lines lines(text);
    std::vector<std::string_view> f;
    // The first line must be exactly the magic word and a version. The version reader's limit
    // refuses 0 and any version above PICTURE_VERSION.
    if (!lines.next(&f) || f.size() != 2 || f[0] != MAGIC) return fail("this is not a picture record of DEZorir.");
    uint64_t version = 0;
    if (!readCount(f[1], PICTURE_VERSION, &version) || version < 1)
        return fail("the picture record has version " + excerpt(f[1]) + "; this program reads versions 1 and " +
                    std::to_string(PICTURE_VERSION) + ".");

    // The record is built locally and moved into *record only at the end, so a failed parse leaves
    // the caller's record as it was.
    PictureRecord read;
    read.sine = version == 1 ? MapSine::System : MapSine::Exact;
    if (!lines.next(&f) || f.size() != 2 || f[0] != "k") return fail(lineError(lines.number(), "K is missing."));
    if (!readDouble(f[1], &read.k) || read.k < 0.0 || read.k > PICTURE_MAX_K)
        return fail(lineError(lines.number(), "K must be a number from 0 to 10."));

    if (!lines.next(&f) || f.size() != 5 || f[0] != "ranges")
        return fail(lineError(lines.number(), "the ranges are missing."));
    double bounds[4];
    for (int i = 0; i < 4; ++i) {
        if (!readDouble(f[1 + i], &bounds[i]) || bounds[i] < 0.0 || bounds[i] > TWO_PI)
            return fail(lineError(lines.number(), "each range bound must be a number from 0 to 2 pi."));
    }
    read.ranges = ViewRanges{bounds[0], bounds[1], bounds[2], bounds[3]};
    // The negated comparisons make equal bounds fail, so each range must have positive width.
    if (!(read.ranges.jMin < read.ranges.jMax) || !(read.ranges.thetaMin < read.ranges.thetaMax))
        return fail(lineError(lines.number(), "each range's maximum must be larger than its minimum."));

    // Wrap J, when on, is the line after the ranges; a record without it is
    // plotted as it is.
    bool more = lines.next(&f);
    // The wrap line and then the chaos line are each looked for once, in this order. A line out of
    // place falls through to the loop below and fails as an unexpected orbit line.
    if (more && !f.empty() && f[0] == "wrap") {
        if (f.size() != 2 || f[1] != "1") return fail(lineError(lines.number(), "the wrap line must read \"wrap 1\"."));
        read.plotJ = PlotJ::Wrapped;
        more = lines.next(&f);
    }
    // A chaos map, when there is one, follows.
    if (more && !f.empty() && f[0] == "chaos") {
        std::string what;
        if (!parseChaosLine(f, &read.chaosMap, &what)) return fail(lineError(lines.number(), what.c_str()));
        read.hasChaosMap = true;
        more = lines.next(&f);
    }
    // Periodic and orbit lines may alternate freely until the end line, and running out of lines
    // first is an error.
    for (;; more = lines.next(&f)) {
        if (!more) return fail("the picture record ends before its last line.");
        if (f.size() == 1 && f[0] == "end") break;
        if (isPeriodicLine(f)) {
            if (read.periodic.size() == PICTURE_MAX_PERIODIC)
                return fail(lineError(lines.number(), "the picture has more than 1000 periodic orbit lines."));
            PeriodicDrawing d;
            if (const char* wrong = readPeriodicLine(f, colors, &d)) return fail(lineError(lines.number(), wrong));
            // Stamps the line with the number of runs read so far, which formatPicture uses to
            // write it back at the same place.
            d.afterRuns = read.runs.size();
            read.periodic.push_back(d);
            continue;
        }
        // Periodic lines were handled above, so any other line must be a complete orbit line:
        // "orbit J THETA COLOR ITERATES", followed by END_J END_THETA after version 1.
        if (f.size() != orbitFields(version) || f[0] != "orbit")
            return fail(lineError(lines.number(), "an orbit line was expected."));
        if (read.runs.size() == PICTURE_MAX_RUNS)
            return fail(lineError(lines.number(), "the picture has more than 100000 orbits."));
        OrbitRun run;
        if (!readDouble(f[1], &run.start.j) || !readDouble(f[2], &run.start.theta))
            return fail(lineError(lines.number(), "an orbit's start must be two finite numbers."));
        // The viewer starts orbits only inside the view, as --orbit does.
        const ViewRanges& r = read.ranges;
        if (!(run.start.j >= r.jMin && run.start.j <= r.jMax && run.start.theta >= r.thetaMin &&
              run.start.theta <= r.thetaMax))
            return fail(lineError(lines.number(), "an orbit's start lies outside the ranges."));
        // Black and white have negative indices, written with a minus sign.
        if (!readColor(f[3], colors, &run.colorIndex))
            return fail(lineError(lines.number(), "an orbit's colour is not one of the sixteen colours."));
        // Zero iterates pass, since only the upper limit is checked.
        if (!readCount(f[4], PICTURE_MAX_ITERATES, &run.iterates))
            return fail(lineError(lines.number(), "an orbit's iterates must be a whole number up to 10^13."));
        // The map keeps theta within [0, 2 pi]; J stays finite.
        if (version >= 2 && (!readDouble(f[5], &run.end.j, true) || !readDouble(f[6], &run.end.theta, true) ||
                             !(run.end.theta >= 0.0 && run.end.theta <= TWO_PI)))
            return fail(lineError(lines.number(),
                                  "an orbit's end point must be two finite numbers, its theta from 0 to 2 pi."));
        read.runs.push_back(run);
    }
    // Nothing may follow the end line but one empty line.
    if (lines.next(&f) && (f.size() != 1 || !f[0].empty() || lines.next(&f)))
        return fail(lineError(lines.number(), "nothing may follow the end line."));
    *record = std::move(read);
    return true;
}
