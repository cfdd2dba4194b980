#include "cli/options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "dialogs/color.h"
#include "dialogs/kexact.h"
#include "dialogs/picturesize.h"
#include "platform/pmgpi.h"
#include "plot/resolution.h"
#include "ui/viewer.h"

#ifndef DEZORIR_VERSION
#error "DEZORIR_VERSION comes from the project's version in CMake"
#endif

namespace {

// Thrown inside the parser only, with the whole line to print.
struct Refusal {
    std::string text;
};

[[noreturn]] void refuse(const std::string& text) { throw Refusal{"dezorir: " + text}; }

// A double that fills its text, as the picture record reads them; inf and nan
// are not numbers here.
std::optional<double> readNumber(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
    // "-0" would show as a "-0" label.
    return value == 0.0 ? 0.0 : value;
}

// A number of the option's value that must lie in [lower, upper].
double numberIn(const std::string& option, const std::string& what, const std::string& text, double lower,
                double upper, const char* limits) {
    const std::optional<double> value = readNumber(text);
    if (!value) refuse(option + ": " + what + " '" + text + "' is not a number");
    if (*value < lower || *value > upper) refuse(option + ": " + what + " must be from " + limits + ", not " + text);
    return *value;
}

bool wholeDigits(const std::string& text) {
    bool digits = !text.empty();
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    return digits;
}

// A whole number in [lower, upper]: decimal digits only.
uint64_t wholeIn(const std::string& option, const std::string& what, const std::string& text, uint64_t lower,
                 uint64_t upper) {
    const std::string limits = std::to_string(lower) + " to " + std::to_string(upper);
    const bool digits = wholeDigits(text);
    if (!digits) {
        const std::optional<double> number = readNumber(text);
        if (!number) refuse(option + ": " + what + " '" + text + "' is not a number");
        // A whole number below zero is whole, but out of range.
        if (text[0] == '-' && wholeDigits(text.substr(1)))
            refuse(option + ": " + what + " must be from " + limits + ", not " + text);
        refuse(option + ": " + what + " '" + text + "' is not a whole number");
    }
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < lower || value > upper)
        refuse(option + ": " + what + " must be from " + limits + ", not " + text);
    return value;
}

// "AxB" into its two parts.
std::pair<std::string, std::string> splitAt(const std::string& option, const std::string& text, char mark,
                                            const char* form) {
    const size_t at = text.find(mark);
    if (at == std::string::npos || text.find(mark, at + 1) != std::string::npos)
        refuse(option + ": '" + text + "' is not " + form);
    return {text.substr(0, at), text.substr(at + 1)};
}

const char* const BOUND_LIMITS = "0 to 2 pi (6.283185307179586)";

LONG colorNamed(const std::string& text) {
    // "dark grey" may be written "dark-grey", which needs no quotes.
    std::string name = text;
    for (char& c : name) c = c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < COLOR_COUNT; ++i)
        if (name == ColorNames[i]) return ColorIndexTable[i];
    std::string known;
    for (int i = 0; i < COLOR_COUNT; ++i) {
        std::string n = ColorNames[i];
        for (char& c : n) c = c == ' ' ? '-' : c;
        known += (i ? ", " : "") + n;
    }
    refuse("--color: '" + text + "' is not one of the colours: " + known);
}

OrbitOption orbitOf(const std::string& text) {
    const char* const form = "J,THETA or J,THETA,ITERATES";
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
        const size_t comma = text.find(',', from);
        parts.push_back(text.substr(from, comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (parts.size() != 2 && parts.size() != 3) refuse("--orbit: '" + text + "' is not " + form);
    OrbitOption orbit;
    orbit.text = text;
    const std::string option = "--orbit " + text;
    orbit.start.j = numberIn(option, "J", parts[0], 0.0, TWO_PI, BOUND_LIMITS);
    orbit.start.theta = numberIn(option, "THETA", parts[1], 0.0, TWO_PI, BOUND_LIMITS);
    if (parts.size() == 3) orbit.iterates = wholeIn(option, "ITERATES", parts[2], 1, PICTURE_MAX_ITERATES);
    return orbit;
}

// Reads the arguments into *command; throws a Refusal.
void parse(std::span<const std::string> args, CommandLine* command) {
    CommandLine& c = *command;
    c = CommandLine{};
    c.k = DEFAULT_K;
    c.colorIndex = DEFAULT_COLOR_INDEX;
    std::vector<std::string> pictures;
    std::string firstRenderOption;
    bool colorGiven = false, iteratesGiven = false, paletteGiven = false, fromGiven = false;

    size_t i = 0;
    // The value of the option at args[i]; a value that looks like an option
    // means the value was left out.
    const auto value = [&](const std::string& option, const char* form) -> const std::string& {
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) refuse(option + " needs a value: " + form);
        return args[++i];
    };
    const auto once = [](bool& given, const std::string& option) {
        if (given) refuse(option + " is given twice");
        given = true;
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help") {
            c.mode = CommandMode::Help;
            return;
        }
        if (a == "--version") {
            c.mode = CommandMode::Version;
            return;
        }
        if (a.rfind("-", 0) != 0 || a == "-") {
            pictures.push_back(a);
            continue;
        }
        if (a != "--render" && firstRenderOption.empty()) firstRenderOption = a;
        if (a == "--render") {
            if (c.mode == CommandMode::Render) refuse("--render is given twice");
            c.mode = CommandMode::Render;
            c.output = value(a, "OUT.png");
            if (c.output.empty()) refuse("--render needs a file name");
        } else if (a == "--size") {
            once(c.sizeGiven, a);
            const std::string& text = value(a, "WIDTHxHEIGHT");
            const auto [w, h] = splitAt(a, text, 'x', "WIDTHxHEIGHT");
            c.size.cx = static_cast<LONG>(wholeIn(a, "the width", w, 1, PICTURE_MAX_SIDE));
            c.size.cy = static_cast<LONG>(wholeIn(a, "the height", h, 1, PICTURE_MAX_SIDE));
        } else if (a == "--k") {
            once(c.kGiven, a);
            c.k = numberIn(a, "K", value(a, "K"), 0.0, KEXACT_LIMIT, "0 to 10");
        } else if (a == "--ranges") {
            once(c.rangesGiven, a);
            const char* const names[4] = {"JMIN", "THETAMIN", "JMAX", "THETAMAX"};
            double bounds[4];
            for (int n = 0; n < 4; ++n) bounds[n] = numberIn(a, names[n], value(a, "JMIN THETAMIN JMAX THETAMAX"),
                                                              0.0, TWO_PI, BOUND_LIMITS);
            c.ranges = ViewRanges{bounds[0], bounds[1], bounds[2], bounds[3]};
            if (!(c.ranges.jMin < c.ranges.jMax)) refuse("--ranges: JMAX must be larger than JMIN");
            if (!(c.ranges.thetaMin < c.ranges.thetaMax)) refuse("--ranges: THETAMAX must be larger than THETAMIN");
        } else if (a == "--color") {
            once(colorGiven, a);
            c.colorIndex = colorNamed(value(a, "a colour's name"));
        } else if (a == "--orbit") {
            c.orbits.push_back(orbitOf(value(a, "J,THETA[,ITERATES]")));
        } else if (a == "--portrait") {
            once(c.portraitGiven, a);
            const std::string& text = value(a, "COLUMNSxROWS");
            const auto [columns, rows] = splitAt(a, text, 'x', "COLUMNSxROWS");
            c.portrait.columns = static_cast<int>(wholeIn(a, "the columns", columns, 1, PORTRAIT_MAX_SIDE));
            c.portrait.rows = static_cast<int>(wholeIn(a, "the rows", rows, 1, PORTRAIT_MAX_SIDE));
        } else if (a == "--iterates") {
            once(iteratesGiven, a);
            c.portrait.iterates = wholeIn(a, "N", value(a, "N"), 1, PORTRAIT_MAX_ITERATES);
        } else if (a == "--palette") {
            once(paletteGiven, a);
            c.portrait.palette = true;
        } else if (a == "--from") {
            once(fromGiven, a);
            c.from = value(a, "PICTURE.png");
            if (c.from.empty()) refuse("--from needs a file name");
        } else {
            refuse("unknown option '" + a + "' (dezorir --help lists the options)");
        }
    }

    if (c.mode == CommandMode::Viewer) {
        if (!firstRenderOption.empty()) refuse(firstRenderOption + " needs --render OUT.png");
        if (pictures.size() > 1) refuse("one picture at a time: '" + pictures[1] + "' is one too many");
        if (!pictures.empty()) c.picture = pictures[0];
        return;
    }
    if (!pictures.empty()) refuse("unexpected argument '" + pictures[0] + "'");
    if (fromGiven && c.kGiven) refuse("--k and --from contradict each other: the picture brings its K");
    if (fromGiven && c.rangesGiven) refuse("--ranges and --from contradict each other: the picture brings its ranges");
    if (iteratesGiven && !c.portraitGiven) refuse("--iterates needs --portrait");
    if (paletteGiven && !c.portraitGiven) refuse("--palette needs --portrait");
}

std::string sizeText(SIZEL size) { return std::to_string(size.cx) + "x" + std::to_string(size.cy); }

}  // namespace

bool parseCommandLine(std::span<const std::string> args, CommandLine* command, std::string* error) {
    try {
        parse(args, command);
        return true;
    } catch (const Refusal& refusal) {
        if (error) *error = refusal.text;
        return false;
    }
}

bool planRender(const CommandLine& command, const PictureRecord* from, SIZEL fromSize, RenderPlan* plan,
                std::string* error) {
    const auto fail = [error](const std::string& text) {
        if (error) *error = "dezorir: " + text;
        return false;
    };
    RenderPlan p;
    p.size = command.size;
    p.record = PictureRecord{command.k, command.ranges, {}};
    if (from) {
        p.record = *from;
        if (!command.sizeGiven) {
            if (fromSize.cx < 1 || fromSize.cy < 1 || fromSize.cx > PICTURE_MAX_SIDE || fromSize.cy > PICTURE_MAX_SIDE)
                return fail("--from " + command.from + ": the picture is " + sizeText(fromSize) +
                            " pels, beyond 8192 a side; give --size");
            p.size = fromSize;
        }
    }
    // As the ranges dialog checks them against the window's pels.
    const ViewRanges& r = p.record.ranges;
    if (command.rangesGiven &&
        (!rangeResolvable(r.jMin, r.jMax, p.size.cx) || !rangeResolvable(r.thetaMin, r.thetaMax, p.size.cy)))
        return fail("--ranges: a range is too narrow to plot on " + sizeText(p.size) +
                    " pels: it holds fewer distinct numbers than the plot has pels");
    for (const OrbitOption& orbit : command.orbits) {
        const OrbitPoint& s = orbit.start;
        if (!(s.j >= r.jMin && s.j <= r.jMax && s.theta >= r.thetaMin && s.theta <= r.thetaMax))
            return fail("--orbit " + orbit.text + ": the start lies outside the ranges");
        p.record.runs.push_back(OrbitRun{s, command.colorIndex, orbit.iterates});
    }
    p.portraitFirst = p.record.runs.size();
    if (command.portraitGiven) {
        const size_t seeds = size_t(command.portrait.columns) * size_t(command.portrait.rows);
        if (p.record.runs.size() + seeds > PICTURE_MAX_RUNS)
            return fail("the picture would hold " + std::to_string(p.record.runs.size() + seeds) +
                        " orbits; a picture holds at most " + std::to_string(PICTURE_MAX_RUNS));
        const std::vector<LONG> one{command.colorIndex};
        const std::vector<LONG> palette = portraitPalette();
        const std::vector<OrbitRun> runs =
            portraitSeeds(command.portrait, r, command.portrait.palette ? std::span<const LONG>(palette) : one);
        p.record.runs.insert(p.record.runs.end(), runs.begin(), runs.end());
    } else if (p.record.runs.size() > PICTURE_MAX_RUNS) {
        return fail("the picture would hold " + std::to_string(p.record.runs.size()) +
                    " orbits; a picture holds at most " + std::to_string(PICTURE_MAX_RUNS));
    }
    *plan = std::move(p);
    return true;
}

std::vector<LONG> portraitPalette() {
    std::vector<LONG> colors;
    for (LONG c : ColorIndexTable)
        if (c != CLR_WHITE) colors.push_back(c);
    return colors;
}

std::string usageText() {
    return R"(Usage: dezorir [PICTURE.png]
       dezorir --render OUT.png [OPTION]...
       dezorir --help | --version

Without arguments the viewer starts; given a picture it saved, it starts and
opens that picture. With --render it draws a picture without a window or a
display and writes it to OUT.png, with the record that the viewer's Open
Picture and --from draw it again from.

Options of --render:
  --size WxH             the picture's size in pels, each side 1 to 8192
                         (default 1920x1080, or the --from picture's size)
  --k K                  the map's parameter, 0 to 10 (default 0.85)
  --ranges JMIN THETAMIN JMAX THETAMAX
                         the plotted window, each bound 0 to 2 pi, each
                         minimum below its maximum (default 0 0 2pi 2pi)
  --color NAME           the colour of the orbits and of a portrait (default
                         blue): white, black, blue, red, pink, green, cyan,
                         yellow, pale-grey, dark-grey, dark-blue, dark-red,
                         dark-pink, dark-green, dark-cyan, brown
  --orbit J,THETA[,N]    an orbit from (J, THETA), within the ranges, of N
                         iterates (default 100000); may be repeated
  --portrait COLSxROWS   a phase portrait: an orbit from the centre of each
                         cell of a grid over the view, 1 to 256 each way
  --iterates N           the portrait's iterates per orbit, 1 to 1000000000
                         (default 20000)
  --palette              the portrait's orbits in the colours in turn
  --from PICTURE.png     draw a saved picture again, with its K, ranges and
                         orbits; --orbit and --portrait add to it

Orbits are drawn in the order given, then the portrait, then the axes.

Exit status: 0 when done; 2 for a bad argument, a picture that cannot be
read or a file that cannot be written.
)";
}

std::string versionText() { return std::string("dezorir ") + DEZORIR_VERSION; }
