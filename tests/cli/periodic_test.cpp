// --periodic-orbit, --mark-periodic and --manifolds as a person runs them: the
// JSON read back and checked against closed forms, the refusals, and a
// rendered picture whose record draws it again pel for pel.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/manifolds.h"
#include "engine/picture.h"
#include "platform/pmpng.h"
#include "tests/cli/program.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;

// A JSON value, as far as the program writes them: objects, arrays, numbers,
// true, false and null.
struct Json {
    // kind starts as Null, and only the member that matches it is filled. There is no string kind:
    // object keys are read, but a quoted value fails to parse.
    enum Kind { Null, Bool, Number, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0.0;
    std::vector<Json> items;
    std::map<std::string, Json> fields;
    // at() throws on a missing key or index, so reading a field the program did not write ends the
    // test with an exception rather than giving an empty value.
    const Json& operator[](const std::string& key) const { return fields.at(key); }
    const Json& operator[](size_t i) const { return items.at(i); }
};

// Reads one JSON value by recursive descent, with at_ as the read position in the text.
class JsonReader {
public:
    // Keeps a reference, so the text must outlive the reader; orbitsOf passes run.out, which lives
    // through the whole read.
    explicit JsonReader(const std::string& text) : text_(text) {}
    // Succeeds only when one value parses and nothing but whitespace follows it; the comma runs
    // skip() before the end test.
    bool read(Json* value) { return parse(value) && (skip(), at_ == text_.size()); }

private:
    void skip() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    // Consumes word only if it stands at the current position; otherwise at_ is left where it was.
    bool literal(const char* word) {
        const std::string w = word;
        if (text_.compare(at_, w.size(), w) != 0) return false;
        at_ += w.size();
        return true;
    }
    bool parse(Json* v) {
        skip();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '{') {
            v->kind = Json::Object;
            ++at_;
            skip();
            if (literal("}")) return true;
            for (;;) {
                skip();
                if (!literal("\"")) return false;
                // A key runs to the next quote, and no escapes are read.
                const size_t end = text_.find('"', at_);
                if (end == std::string::npos) return false;
                const std::string key = text_.substr(at_, end - at_);
                at_ = end + 1;
                skip();
                if (!literal(":") || !parse(&v->fields[key])) return false;
                skip();
                if (literal("}")) return true;
                if (!literal(",")) return false;
            }
        }
        if (c == '[') {
            v->kind = Json::Array;
            ++at_;
            skip();
            if (literal("]")) return true;
            for (;;) {
                v->items.emplace_back();
                if (!parse(&v->items.back())) return false;
                skip();
                if (literal("]")) return true;
                if (!literal(",")) return false;
            }
        }
        // null leaves kind at its default Null. This holds because each Json parsed into is newly
        // made: the caller's, a new map entry or a new array element.
        if (literal("null")) return true;
        if (literal("true") || literal("false")) {
            v->kind = Json::Bool;
            // The word has already been consumed. "true" ends in "ue" and "false" ends in "se", so
            // the last two characters tell them apart.
            v->boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
            return true;
        }
        // Anything else must be a number strtod can read; if strtod reads nothing, end stays at
        // the start and the value is refused.
        char* end = nullptr;
        v->number = std::strtod(text_.c_str() + at_, &end);
        if (end == text_.c_str() + at_) return false;
        v->kind = Json::Number;
        at_ = static_cast<size_t>(end - text_.c_str());
        return true;
    }

    const std::string& text_;
    size_t at_ = 0;
};

// Runs the program and expects exit 0, nothing on stderr and exactly one line of output holding a
// JSON object. These checks are EXPECTs, so a bad run still returns its partial Json, and later
// field lookups on it may throw.
Json orbitsOf(const std::vector<std::string>& args) {
    const ProgramRun run = runProgram(args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    Json json;
    EXPECT_TRUE(JsonReader(run.out).read(&json)) << run.out;
    EXPECT_EQ(json.kind, Json::Object) << run.out;
    return json;
}

// The residue of an orbit from its points: the trace of the product of the
// one-step Jacobians [[1, K cos theta], [1, 1 + K cos theta]], in long double.
double residueOfPoints(const Json& orbit, double k) {
    // The running product starts as the identity matrix [[a, b], [c, d]].
    long double a = 1, b = 0, c = 0, d = 1;
    for (const Json& point : orbit["points"].items) {
        // point[0] is J and point[1] is theta; only theta enters the Jacobian.
        const long double kc = k * std::cos(static_cast<long double>(point[1].number));
        // Multiplies the step Jacobian on the left, computing all four new entries from the old
        // ones before any is replaced.
        const long double a2 = a + kc * c, b2 = b + kc * d, c2 = a + (1 + kc) * c, d2 = b + (1 + kc) * d;
        a = a2, b = b2, c = c2, d = d2;
    }
    // Greene's residue, (2 - trace) / 4. For one point at theta = pi, kc = -K, so the trace is 2 -
    // K and the residue is K/4; at theta = 0 the residue is -K/4. These are the values checked
    // below.
    return static_cast<double>((2 - (a + d)) / 4);
}

TEST(PeriodicOrbitCommand, PrintsTheOrbitsWithTheirClosedFormResidues) {
    for (const double k : {0.5, 1.5, 3.0}) {
        // The fixed points (0, pi) and (0, 0): residues K/4 and -K/4.
        const Json fixed = orbitsOf({"--periodic-orbit", "0/1", "--k", std::to_string(k)});
        EXPECT_EQ(fixed["p"].number, 0);
        EXPECT_EQ(fixed["q"].number, 1);
        // The test relies on the elliptic orbit coming first and the saddle second.
        const Json& elliptic = fixed["orbits"][0];
        const Json& saddle = fixed["orbits"][1];
        EXPECT_EQ(elliptic["residue"].number, k / 4) << k;
        EXPECT_EQ(saddle["residue"].number, -k / 4) << k;
        EXPECT_TRUE(elliptic["stable"].boolean);
        EXPECT_FALSE(elliptic["hyperbolic"].boolean);
        EXPECT_FALSE(saddle["stable"].boolean);
        EXPECT_TRUE(saddle["hyperbolic"].boolean);
        EXPECT_EQ(elliptic["residueInfinite"].number, 0);
        ASSERT_EQ(elliptic["points"].items.size(), 1u);
        EXPECT_EQ(elliptic["points"][0][0].number, 0.0);
        EXPECT_NEAR(elliptic["points"][0][1].number, M_PI, 1e-15);
        EXPECT_EQ(saddle["points"][0][1].number, 0.0);

        // Period 2: {(pi, 0), (pi, pi)} with residue K^2 / 4; the other one
        // at theta1 = -theta2 with 2 theta1 + (K / 2) sin theta1 = pi, its
        // residue -K cos theta1 (1 + K cos theta1 / 4), theta1 by bisection.
        const Json two = orbitsOf({"--periodic-orbit", "1/2", "--k", std::to_string(k)});
        EXPECT_EQ(two["orbits"][0]["meanJOverTwoPi"].number, 0.5);
        // Bisects 2 theta + (K/2) sin theta - pi on [0, pi]. It is -pi at 0 and pi at pi, and its
        // slope 2 + (K/2) cos theta stays above 0 for every K here up to 3, so 200 halvings close
        // on the single root at lo.
        double lo = 0, hi = M_PI;
        for (int i = 0; i < 200; ++i) {
            const double mid = (lo + hi) / 2;
            (2 * mid + k / 2 * std::sin(mid) < M_PI ? lo : hi) = mid;
        }
        // c = K cos theta1, so the second orbit's residue is -c (1 + c/4).
        const double c = k * std::cos(lo);
        const double other = -c * (1 + c / 4);
        double residues[2] = {two["orbits"][0]["residue"].number, two["orbits"][1]["residue"].number};
        // The two orbits may come in either order, so the swap puts the one nearer K^2/4 first.
        if (std::fabs(residues[0] - k * k / 4) > std::fabs(residues[1] - k * k / 4)) std::swap(residues[0], residues[1]);
        EXPECT_NEAR(residues[0], k * k / 4, 1e-14) << k;
        EXPECT_NEAR(residues[1], other, 1e-12) << k;
        // Each residue is that of its own points.
        for (const Json& orbit : two["orbits"].items)
            EXPECT_NEAR(orbit["residue"].number, residueOfPoints(orbit, k), 1e-12);
    }
    // A long golden approximant past the breakup: its residue is far beyond 1,
    // yet finite and that of its 377 points.
    const Json golden = orbitsOf({"--periodic-orbit", "233/377", "--k", "1.05"});
    for (const Json& orbit : golden["orbits"].items) {
        EXPECT_EQ(orbit["points"].items.size(), 377u);
        EXPECT_GT(std::fabs(orbit["residue"].number), 1e3);
        // The residue is checked as a ratio to the long-double recomputation, because at over 1e3
        // a fixed absolute tolerance would not fit.
        EXPECT_NEAR(orbit["residue"].number / residueOfPoints(orbit, 1.05), 1.0, 1e-6);
    }
}

// An infinite residue has no JSON number: null, with its sign beside it.
TEST(PeriodicOrbitCommand, AnInfiniteResidueIsNullWithItsSign) {
    // Period 9999 at K 1.2 must give at least one orbit whose residue is reported as infinite.
    const Json far = orbitsOf({"--periodic-orbit", "4999/9999", "--k", "1.2"});
    bool infinite = false;
    for (const Json& orbit : far["orbits"].items) {
        // residueInfinite 0 marks a finite residue, and those orbits are skipped.
        if (orbit["residueInfinite"].number == 0) continue;
        infinite = true;
        EXPECT_EQ(orbit["residue"].kind, Json::Null);
        // The sign of the infinite residue is carried as -1 or +1.
        EXPECT_EQ(std::fabs(orbit["residueInfinite"].number), 1);
        EXPECT_EQ(orbit["points"].items.size(), 9999u);
    }
    EXPECT_TRUE(infinite);
}

TEST(PeriodicOrbitCommand, RefusesWhatItCannotTakeAndSaysWhenNoneIsFound) {
    // The arguments and the exact stderr text, trailing newline included.
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {{"--periodic-orbit", "1"}, "dezorir: --periodic-orbit: '1' is not P/Q\n"},
        {{"--periodic-orbit", "1/2/3"}, "dezorir: --periodic-orbit: '1/2/3' is not P/Q\n"},
        {{"--periodic-orbit", "1/0"}, "dezorir: --periodic-orbit 1/0: Q must be from 1 to 10000, not 0\n"},
        {{"--periodic-orbit", "1/10001"}, "dezorir: --periodic-orbit 1/10001: Q must be from 1 to 10000, not 10001\n"},
        {{"--periodic-orbit", "3/2"}, "dezorir: --periodic-orbit 3/2: P must be from 0 to 2, not 3\n"},
        {{"--periodic-orbit", "a/2"}, "dezorir: --periodic-orbit a/2: P 'a' is not a number\n"},
        {{"--periodic-orbit", "2/6"},
         "dezorir: --periodic-orbit 2/6: P/Q must be in lowest terms; its orbits are those of 1/3\n"},
        {{"--periodic-orbit", "1/2", "--k", "11"}, "dezorir: --k: K must be from 0 to 10, not 11\n"},
        {{"--periodic-orbit", "1/2", "--k", "nan"}, "dezorir: --k: K 'nan' is not a number\n"},
        {{"--periodic-orbit", "1/2", "--size", "10x10"},
         "dezorir: --size does not go with --periodic-orbit, which takes --k\n"},
        {{"--render", "x.png", "--periodic-orbit", "1/2"},
         "dezorir: --periodic-orbit goes alone, without --render or --verify\n"},
        {{"--render", "x.png", "--manifold-colors", "red,blue"}, "dezorir: --manifold-colors needs --manifolds\n"},
        {{"--render", "x.png", "--manifolds", "0/1", "--manifold-colors", "red"},
         "dezorir: --manifold-colors: 'red' is not UNSTABLE,STABLE\n"},
        {{"--mark-periodic", "0/1"}, "dezorir: --mark-periodic needs --render OUT.png\n"},
        {{"--render", "x.png", "--k", "0", "--manifolds", "1/3"},
         "dezorir: --manifolds 1/3: neither orbit is hyperbolic (both residues lie from 0 to 1), so neither has "
         "manifolds\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = runProgram(c.args);
        // A refused command line gives exit 2, its message alone on stderr and nothing on stdout;
        // the first two arguments label a failure.
        EXPECT_EQ(run.code, 2) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    // The refused renders named x.png relative to the working folder, and none of them may have
    // created it.
    EXPECT_FALSE(fs::exists("x.png"));
    // A type the finder gives up on (a long period right by the 0/1
    // resonance): exit 1, and why.
    const ProgramRun none = runProgram({"--periodic-orbit", "3/10000", "--k", "0.5"});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.err.rfind("dezorir: --periodic-orbit 3/10000 at K = 0.5: no orbit found: ", 0), 0u) << none.err;
    EXPECT_EQ(none.out, "");
}

// A render with manifolds and marks writes them into its record, and the
// record draws the same pels again (--verify), wrapped or not.
TEST(PeriodicOrbitCommand, RenderedMarksAndManifoldsAreDrawnAgainFromTheRecord) {
    // One folder per process id under the temporary directory, emptied first in case an earlier
    // run left it behind.
    const fs::path folder = fs::temp_directory_path() / ("dezorir-periodic-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const bool wrap : {false, true}) {
        const fs::path picture = folder / (wrap ? "wrapped.png" : "plain.png");
        std::vector<std::string> args{"--render",      picture.string(), "--size",          "320x240",
                                      "--k",           "1.5",            "--orbit",         "2,2,50000",
                                      "--manifolds",   "0/1",            "--manifold-colors", "dark-green,pink",
                                      "--mark-periodic", "1/2",          "--color",         "black", "--quiet"};
        if (wrap) args.push_back("--wrap");
        const ProgramRun render = runProgram(args);
        ASSERT_EQ(render.code, 0) << render.err;
        std::string text, error;
        // Reads back the record text stored in the PNG under PICTURE_KEYWORD, up to
        // PICTURE_MAX_TEXT.
        ASSERT_TRUE(PngReadText(picture.c_str(), PICTURE_KEYWORD, PICTURE_MAX_TEXT, &text, &error)) << error;
        // After the orbit: the manifolds (dark green 12, pink 3) then the marks (black -1).
        const size_t manifolds = text.find("\nmanifolds 0 1 12 3 ");
        ASSERT_NE(manifolds, std::string::npos) << text;
        EXPECT_LT(text.find("\norbit 2 2 "), manifolds);
        // 20 is the length of the searched text, its leading newline included, so strtoull reads
        // the number right after it.
        const uint64_t sweeps = std::strtoull(text.c_str() + manifolds + 20, nullptr, 10);
        EXPECT_GT(sweeps, 10u) << text;
        EXPECT_LT(sweeps, MANIFOLD_MAX_SWEEPS);
        // The mark line, with colour -1 for black, must be the last line before end.
        EXPECT_NE(text.find("\nperiodic 1 2 -1\nend\n"), std::string::npos) << text;

        // --verify draws the picture again from its record, and exit 0 means the pels agreed.
        const ProgramRun verify = runProgram({"--verify", picture.string()});
        EXPECT_EQ(verify.code, 0) << verify.out << verify.err;
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace cli_test
