/*
 * Parses the dezorir command line into a CommandLine, turns a render command into a RenderPlan,
 * and supplies the help and version texts. parseCommandLine resets the command to its defaults and
 * stops at the first --help or --version. It sends each argument that starts with "-" (other than
 * "-" alone) to readOption and keeps the rest as pictures. readOption checks one option's values
 * and notes in a Seen what was given; checkWhole then judges the whole combination by the mode the
 * options chose. Parsing refusals go through refuse, which writes one "dezorir: " line and returns
 * false, so checks chain with && and ||. planRender takes the parsed command and an optional
 * --from record and lays out the record's orbit runs, portrait seeds and periodic lines in drawing
 * order, refusing what the picture cannot hold.
 */
#include "cli/options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>

#include "dialogs/color.h"
#include "dialogs/kexact.h"
#include "dialogs/picturesize.h"
#include "dialogs/portrait.h"
#include "engine/periodic_drawing.h"
#include "platform/pmgpi.h"
#include "plot/resolution.h"
#include "ui/viewer.h"

#ifndef DEZORIR_VERSION
#error "DEZORIR_VERSION comes from the project's version in CMake"
#endif

namespace {

// Every refusal is one line that names the program.
bool refuse(std::string* error, const std::string& text) {
    *error = "dezorir: " + text;
    // Returning false lets a caller write return refuse(...) for a failed check, and ok ||
    // refuse(...) where the check passed.
    return false;
}

// A double that fills its text, as the picture record reads them; inf and nan
// are not numbers here.
std::optional<double> readNumber(const std::string& text) {
    // The empty check is needed because strtod leaves end at the terminating null for "", which
    // would read as 0. A leading space is refused here because strtod would skip it silently.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
    char* end = nullptr;
    // strtod also accepts exponent forms such as "1e3", so those count as numbers.
    const double value = std::strtod(text.c_str(), &end);
    // "12abc" leaves end at 'a' and is refused. "inf" and "nan" parse fully but fail isfinite, and
    // so does an overflow like "1e999", which strtod returns as HUGE_VAL.
    if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
    // "-0" would show as a "-0" label.
    return value == 0.0 ? 0.0 : value;
}

// A number of an option's value that must lie in [lower, upper].
bool numberIn(const std::string& option, const std::string& what, const std::string& text, double lower,
              double upper, const char* limits, double* value, std::string* error) {
    // Both ends are inclusive. The message quotes the text as typed, so "--k 12" gives "--k: K
    // must be from 0 to 10, not 12".
    const std::optional<double> number = readNumber(text);
    if (!number) return refuse(error, option + ": " + what + " '" + text + "' is not a number");
    if (*number < lower || *number > upper)
        return refuse(error, option + ": " + what + " must be from " + limits + ", not " + text);
    *value = *number;
    return true;
}

// True only for a nonempty run of ASCII digits, so "", "+3" and " 3" are all false.
bool wholeDigits(const std::string& text) {
    bool digits = !text.empty();
    // Once one character fails, digits stays false for the rest of the loop.
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    return digits;
}

// A whole number in [lower, upper]: decimal digits only.
bool wholeIn(const std::string& option, const std::string& what, const std::string& text, uint64_t lower,
             uint64_t upper, uint64_t* value, std::string* error) {
    // Built up front because both the negative branch and the range branch report it.
    const std::string outside =
        option + ": " + what + " must be from " + std::to_string(lower) + " to " + std::to_string(upper) + ", not " + text;
    // Text that is not plain digits gets one of three messages: "abc" is not a number, "-5" is out
    // of range, and "2.5", "+3" or "1e3" is not a whole number.
    if (!wholeDigits(text)) {
        if (!readNumber(text)) return refuse(error, option + ": " + what + " '" + text + "' is not a number");
        // A whole number below zero is whole, but out of range.
        if (text[0] == '-' && wholeDigits(text.substr(1))) return refuse(error, outside);
        return refuse(error, option + ": " + what + " '" + text + "' is not a whole number");
    }
    // strtoull sets errno only on overflow, so a leftover ERANGE from an earlier call would
    // otherwise refuse a good value.
    errno = 0;
    // The text is digits only, so there is no sign or space to read. "99999999999999999999"
    // exceeds unsigned long long, sets ERANGE and gets the out-of-range message.
    const unsigned long long number = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE || number < lower || number > upper) return refuse(error, outside);
    *value = number;
    return true;
}

// "AxB" as two whole numbers in [1, limit].
bool pairIn(const std::string& option, const std::string& text, const char* form, const char* first,
            const char* second, uint64_t limit, uint64_t* a, uint64_t* b, std::string* error) {
    // Exactly one lowercase 'x' is needed: "1920x1080" splits at index 4 into "1920" and "1080".
    // "1920X1080" and "1x2x3" are refused with the form.
    const size_t at = text.find('x');
    if (at == std::string::npos || text.find('x', at + 1) != std::string::npos)
        return refuse(error, option + ": '" + text + "' is not " + form);
    // The first half is checked first, so only its error is reported when both halves are bad. "x"
    // alone splits into two empty halves that wholeIn calls not a number.
    return wholeIn(option, first, text.substr(0, at), 1, limit, a, error) &&
           wholeIn(option, second, text.substr(at + 1), 1, limit, b, error);
}

// The range shown in bound errors; the bound actually checked is TWO_PI.
const char* const BOUND_LIMITS = "0 to 2 pi (6.283185307179586)";

// Finds the entry of ColorNames that the text matches and takes the index at the same position in
// ColorIndexTable.
bool colorNamed(const std::string& option, const std::string& text, LONG* color, std::string* error) {
    // "dark grey" may be written "dark-grey", which needs no quotes.
    std::string name = text;
    // The text is lowercased and its hyphens become spaces before comparison, so "Dark-Grey"
    // compares as "dark grey".
    for (char& c : name) c = c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < COLOR_COUNT; ++i) {
        if (name == ColorNames[i]) {
            *color = ColorIndexTable[i];
            return true;
        }
    }
    // The refusal lists every name with spaces turned back into hyphens, the form that can be
    // typed without quotes.
    std::string known;
    for (int i = 0; i < COLOR_COUNT; ++i) {
        std::string n = ColorNames[i];
        for (char& c : n) c = c == ' ' ? '-' : c;
        // The ternary puts a separator before every name except the first.
        known += (i ? ", " : "") + n;
    }
    return refuse(error, option + ": '" + text + "' is not one of the colours: " + known);
}

// J,THETA[,ITERATES] of an option; J within [jLower, jUpper].
bool orbitOf(const std::string& name, const std::string& text, double jLower, double jUpper, const char* jLimits,
             bool iteratesNeeded, OrbitOption* orbit, std::string* error) {
    // Splits at every comma. "1,2" gives two parts, "1,2," gives three with an empty last part
    // that wholeIn refuses, and text with no comma gives one part.
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
        const size_t comma = text.find(',', from);
        // At the last part comma is npos, and substr with the length npos - from takes the rest of
        // the text.
        parts.push_back(text.substr(from, comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    // The orbit modes need ITERATES; for --orbit it is optional.
    if (iteratesNeeded && parts.size() != 3)
        return refuse(error, name + ": '" + text + "' is not J,THETA,ITERATES");
    if (parts.size() != 2 && parts.size() != 3)
        return refuse(error, name + ": '" + text + "' is not J,THETA or J,THETA,ITERATES");
    // Kept whole so that planRender can quote the option as the user wrote it.
    orbit->text = text;
    // The option name and its full text prefix the error of each number, e.g. "--orbit 1,9: THETA
    // must be from ...".
    const std::string option = name + " " + text;
    // With two parts, orbit->iterates is left as the OrbitOption held it. The J limits vary by
    // caller; THETA is always 0 to 2 pi.
    return numberIn(option, "J", parts[0], jLower, jUpper, jLimits, &orbit->start.j, error) &&
           numberIn(option, "THETA", parts[1], 0.0, TWO_PI, BOUND_LIMITS, &orbit->start.theta, error) &&
           (parts.size() == 2 ||
            wholeIn(option, "ITERATES", parts[2], 1, PICTURE_MAX_ITERATES, &orbit->iterates, error));
}

// P/Q of an option: whole numbers, Q from 1 to 10,000, P from 0 to Q, in
// lowest terms (the orbits of 2/4 are those of 1/2, gone round twice; a
// script says which it means).
bool periodicOf(const std::string& name, const std::string& text, PeriodicOption* type, std::string* error) {
    // Exactly one slash is needed; "1/2/3" and "3" are refused with the form.
    const size_t slash = text.find('/');
    if (slash == std::string::npos || text.find('/', slash + 1) != std::string::npos)
        return refuse(error, name + ": '" + text + "' is not P/Q");
    const std::string option = name + " " + text;
    uint64_t p = 0, q = 0;
    // Q is read first so it can serve as P's upper bound: "3/2" passes Q = 2 and then fails with
    // "P must be from 0 to 2".
    if (!wholeIn(option, "Q", text.substr(slash + 1), 1, PERIODIC_MAX_Q, &q, error) ||
        !wholeIn(option, "P", text.substr(0, slash), 0, q, &p, error))
        return false;
    // gcd(0, q) is q, so 0/1 is the only P = 0 that passes; "0/3" is refused as the orbits of 0/1.
    // Likewise Q/Q passes only as 1/1.
    const uint64_t common = std::gcd(p, q);
    if (common != 1)
        return refuse(error, option + ": P/Q must be in lowest terms; its orbits are those of " +
                                 std::to_string(p / common) + "/" + std::to_string(q / common));
    *type = PeriodicOption{static_cast<int64_t>(p), static_cast<int64_t>(q), text};
    // The casts cannot lose anything, since Q is at most PERIODIC_MAX_Q and P at most Q.
    return true;
}

// What the options given so far are, for the checks that need them all.
struct Seen {
    // Arguments that do not start with "-", plus "-" alone, in order. checkWhole decides whether
    // they are allowed.
    std::vector<std::string> pictures;
    // The first option other than --render and --verify, so that the viewer mode can name the
    // option that needed --render.
    std::string firstRenderOption;
    std::string firstDrawingOption;  // the first but --render, --verify and --quiet
    std::vector<std::string> options;  // every option given, in order
    // Flags for options that CommandLine has no Given field for. once sets them and checkWhole
    // reads them.
    bool format = false, out = false;
    bool color = false, iterates = false, palette = false, from = false, manifoldColors = false;
    bool indicator = false, scaleTop = false;
};

// Reads one option at args[*i] and the values after it, moving *i past them.
bool readOption(std::span<const std::string> args, size_t* i, CommandLine& c, Seen& seen, std::string* error) {
    // a names the option in every message, so its errors read "--size: ...".
    const std::string& a = args[*i];
    // The next value; one that looks like an option means it was left out.
    const auto value = [&](const char* form, std::string* text) {
        if (*i + 1 >= args.size() || args[*i + 1].rfind("--", 0) == 0)
            return refuse(error, a + " needs a value: " + form);
        *text = args[++*i];
        return true;
    };
    // Used only for options that may appear once; the second occurrence is refused.
    const auto once = [&](bool& given) {
        if (given) return refuse(error, a + " is given twice");
        given = true;
        return true;
    };
    std::string text;
    // Recorded before any check, including --render and the mode options, because checkWhole tests
    // each one against what the orbit modes allow.
    seen.options.push_back(a);
    // This reflects only options read so far. So "--render X --orbit-info ..." is refused on the
    // mode check below, and "--orbit-info ... --render X" is refused further down.
    const bool orbitMode = c.mode == CommandMode::OrbitInfo || c.mode == CommandMode::ExportOrbit;
    if (a == "--orbit-info" || a == "--export-orbit") {
        const CommandMode mode = a == "--orbit-info" ? CommandMode::OrbitInfo : CommandMode::ExportOrbit;
        // A repeat of the same mode gets the "given twice" message rather than the "goes alone"
        // one.
        if (c.mode == mode) return refuse(error, a + " is given twice");
        if (c.mode != CommandMode::Viewer) return refuse(error, a + " goes alone, without --render, --verify, --orbit-info or --export-orbit");
        c.mode = mode;
        // The mode options allow J from -1e15 to 1e15, while --orbit keeps J within 0 to 2 pi.
        return value("J,THETA,ITERATES", &text) &&
               orbitOf(a, text, -ORBIT_OPTION_MAX_J, ORBIT_OPTION_MAX_J, "-1e15 to 1e15", true, &c.orbit, error);
    }
    if (a == "--periodic-orbit") {
        if (c.mode == CommandMode::PeriodicOrbit) return refuse(error, a + " is given twice");
        if (c.mode != CommandMode::Viewer) return refuse(error, a + " goes alone, without --render or --verify");
        c.mode = CommandMode::PeriodicOrbit;
        // The mode is set before the value is read, but a failure ends parsing anyway.
        return value("P/Q", &text) && periodicOf(a, text, &c.periodic, error);
    }
    // --format and --out return before the render bookkeeping below, so they never become
    // firstRenderOption. Outside the orbit modes, checkWhole refuses them.
    if (a == "--format") {
        if (!once(seen.format) || !value("text or json", &text)) return false;
        if (text != "text" && text != "json") return refuse(error, "--format: '" + text + "' is not text or json");
        c.textFormat = text == "text";
        return true;
    }
    if (a == "--out") {
        if (!once(seen.out) || !value("FILE.csv", &c.output)) return false;
        // An empty argument is taken as a value and refused here.
        return !c.output.empty() || refuse(error, "--out needs a file name");
    }
    // Checked after the early returns above, so the mode options and --format or --out never reach
    // it.
    if ((orbitMode || c.mode == CommandMode::PeriodicOrbit) && (a == "--render" || a == "--verify"))
        return refuse(error, a + " goes alone, without --render, --verify, --orbit-info or --export-orbit");
    // Later options in the viewer mode are reported through this, as in "--k needs --render
    // OUT.png".
    if (a != "--render" && a != "--verify" && seen.firstRenderOption.empty()) seen.firstRenderOption = a;
    // --verify takes --quiet, and no other option.
    if (a != "--render" && a != "--verify" && a != "--quiet" && seen.firstDrawingOption.empty())
        seen.firstDrawingOption = a;
    if (a == "--verify") {
        if (c.mode == CommandMode::Verify) return refuse(error, "--verify is given twice");
        if (c.mode == CommandMode::Render) return refuse(error, "--render and --verify go one at a time");
        c.mode = CommandMode::Verify;
        // The picture to check goes into c.picture, the same field that the viewer mode fills from
        // a bare argument.
        if (!value("PICTURE.png", &c.picture)) return false;
        return !c.picture.empty() || refuse(error, "--verify needs a file name");
    }
    if (a == "--render") {
        if (c.mode == CommandMode::Verify) return refuse(error, "--render and --verify go one at a time");
        if (c.mode == CommandMode::Render) return refuse(error, "--render is given twice");
        c.mode = CommandMode::Render;
        // The output file shares c.output with --out, which checkWhole refuses outside
        // --export-orbit.
        if (!value("OUT.png", &c.output)) return false;
        return !c.output.empty() || refuse(error, "--render needs a file name");
    }
    if (a == "--size") {
        uint64_t width = 0, height = 0;
        if (!once(c.sizeGiven) || !value("WxH", &text) ||
            !pairIn(a, text, "WxH", "the width", "the height", PICTURE_MAX_SIDE, &width, &height, error))
            return false;
        // Both sides were bounded to 1 to PICTURE_MAX_SIDE before these casts.
        c.size = SIZEL{static_cast<LONG>(width), static_cast<LONG>(height)};
        return true;
    }
    if (a == "--k")
        return once(c.kGiven) && value("K", &text) && numberIn(a, "K", text, 0.0, KEXACT_LIMIT, "0 to 10", &c.k, error);
    // Takes the four following arguments, each through value, so a "--" option among them counts
    // as a missing bound.
    if (a == "--ranges") {
        const char* const names[4] = {"JMIN", "THETAMIN", "JMAX", "THETAMAX"};
        double bounds[4];
        if (!once(c.rangesGiven)) return false;
        for (int n = 0; n < 4; ++n)
            if (!value("JMIN THETAMIN JMAX THETAMAX", &text) ||
                !numberIn(a, names[n], text, 0.0, TWO_PI, BOUND_LIMITS, &bounds[n], error))
                return false;
        c.ranges = ViewRanges{bounds[0], bounds[1], bounds[2], bounds[3]};
        // Written as !(a < b) so that equal bounds are refused too, e.g. JMIN 1 and JMAX 1.
        if (!(c.ranges.jMin < c.ranges.jMax)) return refuse(error, "--ranges: JMAX must be larger than JMIN");
        if (!(c.ranges.thetaMin < c.ranges.thetaMax))
            return refuse(error, "--ranges: THETAMAX must be larger than THETAMIN");
        return true;
    }
    if (a == "--color") return once(seen.color) && value("a colour's name", &text) && colorNamed(a, text, &c.colorIndex, error);
    // Repeatable, so there is no once; each one adds a start in the order given.
    if (a == "--orbit") {
        OrbitOption orbit;
        if (!value("J,THETA[,ITERATES]", &text) ||
            !orbitOf(a, text, 0.0, TWO_PI, BOUND_LIMITS, false, &orbit, error))
            return false;
        c.orbits.push_back(orbit);
        return true;
    }
    if (a == "--portrait") {
        uint64_t columns = 0, rows = 0;
        if (!once(c.portraitGiven) || !value("COLSxROWS", &text) ||
            !pairIn(a, text, "COLSxROWS", "the columns", "the rows", PORTRAIT_MAX_SIDE, &columns, &rows, error))
            return false;
        // pairIn bounded both counts by PORTRAIT_MAX_SIDE before these casts.
        c.portrait.columns = static_cast<int>(columns);
        c.portrait.rows = static_cast<int>(rows);
        return true;
    }
    if (a == "--chaos-map") {
        uint64_t columns = 0, rows = 0;
        if (!once(c.chaosGiven) || !value("pels or COLSxROWS", &text)) return false;
        // perPel is set before the value is checked; a refused value ends parsing anyway.
        c.chaos.perPel = text == "pels";
        if (c.chaos.perPel) return true;
        // Without a leading digit the text cannot be a grid, so words like "pel" or "x4" get the
        // message naming both forms instead of a message about the columns.
        if (text.empty() || text[0] < '0' || text[0] > '9')
            return refuse(error, "--chaos-map: '" + text + "' is not pels or COLSxROWS");
        if (!pairIn(a, text, "pels or COLSxROWS", "the columns", "the rows", CHAOS_MAX_SIDE, &columns, &rows, error))
            return false;
        c.chaos.columns = static_cast<int>(columns);
        c.chaos.rows = static_cast<int>(rows);
        return true;
    }
    if (a == "--indicator") {
        if (!once(seen.indicator) || !value("ftle or fli", &text)) return false;
        // parseChaosIndicator writes the indicator when it knows the text; otherwise the refusal
        // names both forms.
        return parseChaosIndicator(text, &c.chaos.indicator) ||
               refuse(error, "--indicator: '" + text + "' is not ftle or fli");
    }
    if (a == "--scale-top")
        return once(seen.scaleTop) && value("X", &text) &&
               numberIn(a, "X", text, CHAOS_MIN_SCALE_TOP, CHAOS_MAX_SCALE_TOP, "0.001 to 1e9", &c.chaos.scaleTop,
                        error);
    // The single --iterates writes into the portrait, bounded by PORTRAIT_MAX_ITERATES. checkWhole
    // copies it to the chaos map under that map's own smaller bound.
    if (a == "--iterates")
        return once(seen.iterates) && value("N", &text) &&
               wholeIn(a, "N", text, 1, PORTRAIT_MAX_ITERATES, &c.portrait.iterates, error);
    if (a == "--palette") {
        // Set before once; a second --palette is refused and parsing stops.
        c.portrait.palette = true;
        return once(seen.palette);
    }
    // Both are repeatable with no duplicate check, so "--marks 1/2 --marks 1/2" keeps two entries.
    if (a == "--mark-periodic" || a == "--manifolds") {
        PeriodicOption type;
        if (!value("P/Q", &text) || !periodicOf(a, text, &type, error)) return false;
        (a == "--manifolds" ? c.manifolds : c.marks).push_back(type);
        return true;
    }
    if (a == "--manifold-colors") {
        if (!once(seen.manifoldColors) || !value("UNSTABLE,STABLE", &text)) return false;
        // Split at the first comma: "red,blue,green" gives "blue,green" as the stable colour,
        // which colorNamed refuses.
        const size_t at = text.find(',');
        if (at == std::string::npos) return refuse(error, a + ": '" + text + "' is not UNSTABLE,STABLE");
        return colorNamed(a, text.substr(0, at), &c.unstableColor, error) &&
               colorNamed(a, text.substr(at + 1), &c.stableColor, error);
    }
    // --quiet and --wrap use CommandLine's own fields as their once flags.
    if (a == "--quiet") return once(c.quiet);
    if (a == "--wrap") return once(c.wrap);
    if (a == "--from") {
        if (!once(seen.from) || !value("PICTURE.png", &c.from)) return false;
        return !c.from.empty() || refuse(error, "--from needs a file name");
    }
    // Any dashed argument not matched above lands here, including single-dash ones such as "-k".
    return refuse(error, "unknown option '" + a + "' (dezorir --help lists the options)");
}

// The checks of the whole command once every argument is read.
bool checkWhole(CommandLine& c, const Seen& seen, std::string* error) {
    // In the orbit modes, each recorded option must be the mode itself or one of the few it takes.
    if (c.mode == CommandMode::OrbitInfo || c.mode == CommandMode::ExportOrbit) {
        const bool info = c.mode == CommandMode::OrbitInfo;
        const std::string name = info ? "--orbit-info" : "--export-orbit";
        for (const std::string& o : seen.options) {
            // --k fits both orbit modes; --format fits only --orbit-info, and --out and --quiet
            // fit only --export-orbit.
            const bool fits = o == name || o == "--k" || (info ? o == "--format" : o == "--out" || o == "--quiet");
            if (!fits)
                return refuse(error, o + " does not go with " + name + ", which takes " +
                                         (info ? "--k and --format" : "--k, --out and --quiet"));
        }
        // These modes take no bare arguments.
        if (!seen.pictures.empty()) return refuse(error, "unexpected argument '" + seen.pictures[0] + "'");
        if (!info && !seen.out) return refuse(error, "--export-orbit needs --out FILE.csv");
        return true;
    }
    // --periodic-orbit takes only --k; a bare argument is refused as well.
    if (c.mode == CommandMode::PeriodicOrbit) {
        for (const std::string& o : seen.options)
            if (o != "--periodic-orbit" && o != "--k")
                return refuse(error, o + " does not go with --periodic-orbit, which takes --k");
        if (!seen.pictures.empty()) return refuse(error, "unexpected argument '" + seen.pictures[0] + "'");
        return true;
    }
    // Only reached outside the orbit modes, where --format and --out have no use.
    if (seen.format || seen.out) return refuse(error, std::string(seen.format ? "--format" : "--out") +
                                                          " needs --orbit-info or --export-orbit");
    if (c.mode == CommandMode::Viewer) {
        // A viewer command with any drawing option is refused, naming the first such option given.
        if (!seen.firstRenderOption.empty()) return refuse(error, seen.firstRenderOption + " needs --render OUT.png");
        if (seen.pictures.size() > 1)
            return refuse(error, "one picture at a time: '" + seen.pictures[1] + "' is one too many");
        // The viewer opens at most one picture, passed on through c.picture.
        if (!seen.pictures.empty()) c.picture = seen.pictures[0];
        return true;
    }
    // From here on the mode is Render or Verify, and neither takes bare arguments.
    if (!seen.pictures.empty()) return refuse(error, "unexpected argument '" + seen.pictures[0] + "'");
    if (c.mode == CommandMode::Verify) {
        // --verify's only companion is --quiet, so any other option is refused by name.
        if (!seen.firstDrawingOption.empty())
            return refuse(error, seen.firstDrawingOption + " does not go with --verify, which takes the picture alone");
        return true;
    }
    // A --from picture carries its own K and ranges, so these contradictions are refused.
    if (seen.from && c.kGiven) return refuse(error, "--k and --from contradict each other: the picture brings its K");
    if (seen.from && c.rangesGiven)
        return refuse(error, "--ranges and --from contradict each other: the picture brings its ranges");
    if (seen.iterates && !c.portraitGiven && !c.chaosGiven)
        return refuse(error, "--iterates needs --portrait or --chaos-map");
    if (seen.indicator && !c.chaosGiven) return refuse(error, "--indicator needs --chaos-map");
    if (seen.scaleTop && !c.chaosGiven) return refuse(error, "--scale-top needs --chaos-map");
    // --iterates can be checked against the chaos map's bound only once all options are read,
    // since --chaos-map may come after it.
    if (c.chaosGiven && seen.iterates) {
        // One --iterates serves the portrait and the map; a map takes fewer.
        if (c.portrait.iterates > CHAOS_MAX_ITERATES)
            return refuse(error, "--iterates: N must be from 1 to " + std::to_string(CHAOS_MAX_ITERATES) +
                                     " with --chaos-map, not " + std::to_string(c.portrait.iterates));
        // Without --iterates, c.chaos.iterates keeps the default it came with.
        c.chaos.iterates = c.portrait.iterates;
    }
    if (seen.palette && !c.portraitGiven) return refuse(error, "--palette needs --portrait");
    // --manifold-colors without any --manifolds would have nothing to colour.
    if (seen.manifoldColors && c.manifolds.empty()) return refuse(error, "--manifold-colors needs --manifolds");
    return true;
}

// Formats a size as width x height, e.g. "1920x1080".
std::string sizeText(SIZEL size) { return std::to_string(size.cx) + "x" + std::to_string(size.cy); }

}  // namespace

bool parseCommandLine(std::span<const std::string> args, CommandLine* command, std::string* error) {
    CommandLine& c = *command;
    // Resets every field, so nothing from a previous parse into the same CommandLine survives.
    c = CommandLine{};
    c.k = DEFAULT_K;
    c.colorIndex = DEFAULT_COLOR_INDEX;
    // The manifold colours default to red for unstable and blue for stable.
    c.unstableColor = CLR_RED;
    c.stableColor = CLR_BLUE;
    Seen seen;
    std::string ignored;
    // error may be null; messages then go into a local string that is thrown away.
    if (!error) error = &ignored;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // --help or --version ends parsing at once. Arguments after it are never read, while
        // earlier options have already been checked and stored.
        if (a == "--help" || a == "--version") {
            c.mode = a == "--help" ? CommandMode::Help : CommandMode::Version;
            return true;
        }
        // "-" alone is kept as a picture. Any other argument starting with "-" goes to readOption,
        // which may consume the values after it.
        if (a.rfind("-", 0) != 0 || a == "-") seen.pictures.push_back(a);
        else if (!readOption(args, &i, c, seen, error)) return false;
    }
    // Runs only after every argument is read, because its checks depend on all options together.
    return checkWhole(c, seen, error);
}

// Builds the render layout from a parsed command and, for --from, the picture's record and size.
// *plan is written only on success.
bool planRender(const CommandLine& command, const PictureRecord* from, SIZEL fromSize, RenderPlan* plan,
                std::string* error) {
    // Unlike refuse, this accepts a null error.
    const auto fail = [error](const std::string& text) {
        if (error) *error = "dezorir: " + text;
        return false;
    };
    RenderPlan p;
    p.size = command.size;
    // Without --from, the record starts from --k and --ranges, with no runs or periodic lines.
    p.record = PictureRecord{command.k, command.ranges, {}};
    if (from) {
        // With --from, the picture's record replaces K and the ranges; checkWhole already refused
        // --k and --ranges alongside --from.
        p.record = *from;
        // --size wins over the picture's own size. Without it, the picture's size must meet the
        // same 1 to PICTURE_MAX_SIDE bound as --size.
        if (!command.sizeGiven) {
            if (fromSize.cx < 1 || fromSize.cy < 1 || fromSize.cx > PICTURE_MAX_SIDE || fromSize.cy > PICTURE_MAX_SIDE)
                return fail("--from " + command.from + ": the picture is " + sizeText(fromSize) +
                            " pels, beyond 8192 a side; give --size");
            p.size = fromSize;
        }
    }
    // With --from, the whole picture is drawn on the torus, its own orbits too.
    if (command.wrap) p.record.plotJ = PlotJ::Wrapped;
    // As the ranges dialog checks them against the window's pels.
    // A --from picture's ranges are checked as a typed range is.
    const ViewRanges& r = p.record.ranges;
    // Each axis is tested against its own pel count: J across the width and THETA down the height.
    if (!rangeResolvable(r.jMin, r.jMax, p.size.cx) || !rangeResolvable(r.thetaMin, r.thetaMax, p.size.cy))
        return fail((from ? "--from " + command.from : std::string("--ranges")) +
                    ": a range is too narrow to plot on " + sizeText(p.size) +
                    " pels: it holds fewer distinct numbers than the plot has pels");
    // Each --orbit start must lie within the record's ranges, bounds included. With --from, those
    // are the picture's ranges.
    for (const OrbitOption& orbit : command.orbits) {
        const OrbitPoint& s = orbit.start;
        if (!(s.j >= r.jMin && s.j <= r.jMax && s.theta >= r.thetaMin && s.theta <= r.thetaMax))
            return fail("--orbit " + orbit.text + ": the start lies outside the ranges");
        // Every --orbit is drawn in the --color colour and added after any runs from the --from
        // picture.
        p.record.runs.push_back(OrbitRun{s, command.colorIndex, orbit.iterates});
    }
    // Runs before this index come from --from or --orbit, and the portrait's begin here.
    p.portraitFirst = p.record.runs.size();
    // Periodic lines before this index came with the --from picture.
    p.periodicFirst = p.record.periodic.size();
    p.chaosGiven = command.chaosGiven;
    p.chaos = command.chaos;
    if (command.portraitGiven) {
        // One seed per grid cell; e.g. 256x256 gives 65536 seeds, checked against PICTURE_MAX_RUNS
        // together with the runs already present.
        const size_t seeds = size_t(command.portrait.columns) * size_t(command.portrait.rows);
        // Checked before any seed is built, so an oversize portrait costs nothing.
        if (p.record.runs.size() + seeds > PICTURE_MAX_RUNS)
            return fail("the picture would hold " + std::to_string(p.record.runs.size() + seeds) +
                        " orbits; a picture holds at most " + std::to_string(PICTURE_MAX_RUNS));
        const std::vector<LONG> colors = portraitColors(command.portrait, command.colorIndex);
        const std::vector<OrbitRun> runs = portraitSeeds(command.portrait, r, colors);
        p.record.runs.insert(p.record.runs.end(), runs.begin(), runs.end());
    } else if (p.record.runs.size() > PICTURE_MAX_RUNS) {
        return fail("the picture would hold " + std::to_string(p.record.runs.size()) +
                    " orbits; a picture holds at most " + std::to_string(PICTURE_MAX_RUNS));
    }
    // The marks and manifolds come after everything else, in the order given;
    // a type with no orbit (or no hyperbolic one) at K is refused first.
    const auto periodicLine = [&](const char* option, const PeriodicOption& type, bool manifolds) {
        // The search uses the record's K, so with --from it is the picture's K rather than --k.
        const PeriodicOrbitSearch search = findPeriodicOrbits(p.record.k, type.p, type.q);
        if (!search.found) return fail(std::string(option) + " " + type.text + ": " + search.reason);
        if (manifolds && !hyperbolicOrbit(search))
            return fail(std::string(option) + " " + type.text +
                        ": neither orbit is hyperbolic (both residues lie from 0 to 1), so neither has manifolds");
        // Checked before the push, so the record never holds more than PICTURE_MAX_PERIODIC lines,
        // --from's included.
        if (p.record.periodic.size() == PICTURE_MAX_PERIODIC)
            return fail("the picture would hold more than 1000 periodic orbit lines");
        PeriodicDrawing line;
        line.kind = manifolds ? PeriodicDrawing::Kind::Manifolds : PeriodicDrawing::Kind::Marks;
        line.p = type.p;
        line.q = type.q;
        // Marks take the --color colour and manifolds the unstable one; the stable colour is
        // stored for both kinds.
        line.colorIndex = manifolds ? command.unstableColor : command.colorIndex;
        line.stableColorIndex = command.stableColor;
        // Records how many runs, portrait included, come before this line.
        line.afterRuns = p.record.runs.size();
        p.record.periodic.push_back(line);
        return true;
    };
    // Every --manifolds line is added before any --mark-periodic line, however the two were mixed
    // on the command line.
    for (const PeriodicOption& type : command.manifolds)
        if (!periodicLine("--manifolds", type, true)) return false;
    for (const PeriodicOption& type : command.marks)
        if (!periodicLine("--mark-periodic", type, false)) return false;
    *plan = std::move(p);
    return true;
}

// The text printed for --help, with the usage forms, the options and the exit statuses.
std::string usageText() {
    return R"(Usage: dezorir [PICTURE.png]
       dezorir --render OUT.png [OPTION]...
       dezorir --verify PICTURE.png [--quiet]
       dezorir --orbit-info J,THETA,ITERATES [--k K] [--format text|json]
       dezorir --export-orbit J,THETA,ITERATES [--k K] --out FILE.csv [--quiet]
       dezorir --periodic-orbit P/Q [--k K]
       dezorir --help | --version

Without arguments the viewer starts; given a picture it saved, it starts and
opens that picture. With --render it draws a picture without a window or a
display and writes it to OUT.png, with the record that the viewer's Open
Picture and --from draw it again from. With --verify it draws a saved
picture again from its record and checks it against the file: every orbit's
end point bit for bit, and every pel; of the options below it takes --quiet.

With --orbit-info it prints the numbers of the orbit from (J, THETA) of
ITERATES points (the start and those after it) at --k K (default 0.85): its
end point, rotation number (the mean of J / 2 pi, with the decimals that
have settled), finite-time Lyapunov exponent, J range and whether it looks
regular or chaotic, as one line of JSON, or a table with --format text. J may
be any number from -1e15 to 1e15, THETA from 0 to 2 pi. With --export-orbit
it writes the orbit's points to FILE.csv, a line "n,J,theta" and then one
line per point, every number with 17 significant digits (--quiet: no
progress on a terminal).

With --periodic-orbit it finds the two symmetric periodic orbits of rotation
number P/Q (Q from 1 to 10000, P from 0 to Q, in lowest terms) at --k K and
prints them as one line of JSON: for each its residue R = (2 - trace of the
Jacobian over one period) / 4, stable (0 < R < 1), hyperbolic (R < 0 or
R > 1), meanJOverTwoPi and its Q points as [J, THETA], every number with 17
significant digits. JSON has no infinity: a residue beyond a double is null,
with residueInfinite 1 or -1 (0 otherwise). Exit status 1 when none is found.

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
  --orbit J,THETA[,ITERATES]
                         an orbit from (J, THETA), within the ranges, of
                         ITERATES iterates (default 100000); may be repeated
  --portrait COLSxROWS   a phase portrait: an orbit from the centre of each
                         cell of a grid over the view, 1 to 256 each way
  --iterates N           the portrait's iterates per orbit, 1 to 1000000000
                         (default 20000), and the chaos map's per start, 1 to
                         10000000 (default 1000)
  --palette              the portrait's orbits in the colours in turn, seed
                         by seed, in the order above but without white
  --chaos-map pels|COLSxROWS
                         a chaos map under the orbits: every start of a grid
                         over the view (one per pel of the plot, or 1 to
                         4096 each way) coloured by its chaos indicator,
                         with the colour scale above the plot
  --indicator ftle|fli   the map's indicator: the finite-time Lyapunov
                         exponent (default) or the fast Lyapunov indicator
  --scale-top X          the value at the top of the map's colour scale,
                         0.001 to 1e9 (default: the largest in the map)
  --from PICTURE.png     draw a saved picture again, with its K, ranges and
                         orbits; --orbit and --portrait add to it
  --wrap                 Wrap J: plot every iterate at (J mod 2 pi, THETA),
                         the map on the torus; with --from, the picture's
                         own orbits too (a picture saved wrapped stays so)
  --mark-periodic P/Q    mark the two periodic orbits of rotation number P/Q
                         at the picture's K in the --color colour: a small
                         circle on each point of a stable orbit, a cross on
                         an unstable one; may be repeated
  --manifolds P/Q        draw the unstable and stable manifolds of the
                         hyperbolic orbit of P/Q until their pels stop
                         growing; may be repeated
  --manifold-colors UNSTABLE,STABLE
                         the manifolds' colours (default red,blue)
  --quiet                say nothing while drawing: no progress on a
                         terminal, no warning of a job over an hour long

A chaos map (or a --from picture's) is drawn first, then the orbits in the
order given, then the portrait, then the manifolds, then the marks, then the
axes.

A picture of record version 2 (what this program writes) draws the same
pels on every machine: its orbits are stepped with the map's own correctly
rounded sine. One of version 1 was drawn with the C library's sine and is
drawn again with it, so it keeps its pels on the machine that made it.

Exit status: 0 when done (--verify: when the picture agrees with its record);
1 when --verify finds a difference or --periodic-orbit finds no orbit; 2 for a bad argument, a picture that
cannot be read or a file that cannot be written.
)";
}

// DEZORIR_VERSION is appended as given; the #error above stops the build when it is not defined.
std::string versionText() { return std::string("dezorir ") + DEZORIR_VERSION; }
