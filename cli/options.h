// The command line: a picture to open in the viewer, or a picture drawn
// without a window and written to a file. Reading the arguments and planning
// the picture are pure functions, so that every bad command line is tried
// without a display.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/chaos_map.h"
#include "engine/picture.h"
#include "engine/portrait.h"
#include "platform/os2def.h"
#include "plot/world.h"

enum class CommandMode { Viewer, Render, Verify, OrbitInfo, ExportOrbit, PeriodicOrbit, Help, Version };

// The size of a rendered picture when neither --size nor --from gives one.
inline constexpr LONG RENDER_DEFAULT_WIDTH = 1920;
inline constexpr LONG RENDER_DEFAULT_HEIGHT = 1080;
// The iterates of an --orbit that does not say.
inline constexpr uint64_t RENDER_DEFAULT_ORBIT_ITERATES = 100'000;
// The largest |J| an --orbit-info or --export-orbit start takes: beyond it
// a double holds no digit below the units, and a step of K sin theta is lost.
inline constexpr double ORBIT_OPTION_MAX_J = 1e15;
// The exit code of a refused command line, a picture that cannot be read or
// a file that cannot be written.
inline constexpr int EXIT_BAD_ARGUMENTS = 2;
// The exit code of --verify when the picture differs from its record.
inline constexpr int EXIT_DIFFERS = 1;

struct OrbitOption {
    OrbitPoint start;
    uint64_t iterates = RENDER_DEFAULT_ORBIT_ITERATES;
    std::string text;  // as given, for messages
};

// A rotation number P/Q of --periodic-orbit, --mark-periodic or --manifolds:
// Q from 1 to 10,000, P from 0 to Q, in lowest terms.
struct PeriodicOption {
    int64_t p = 0;
    int64_t q = 1;
    std::string text;  // as given, for messages
};

struct CommandLine {
    CommandMode mode = CommandMode::Viewer;
    std::string picture;  // the viewer: a picture to open at start-up, or none; --verify: the picture
    // --render: the file, and what was given; unset values take the
    // defaults or the --from picture's.
    std::string output;
    bool sizeGiven = false;
    SIZEL size{RENDER_DEFAULT_WIDTH, RENDER_DEFAULT_HEIGHT};
    bool kGiven = false;
    double k = 0.0;
    bool rangesGiven = false;
    ViewRanges ranges;
    LONG colorIndex = 0;
    std::vector<OrbitOption> orbits;
    bool portraitGiven = false;
    PortraitSettings portrait;
    // --chaos-map pels|COLSxROWS, with --iterates, --indicator and --scale-top.
    bool chaosGiven = false;
    ChaosMapSettings chaos;
    std::string from;
    bool wrap = false;  // --wrap: J plotted modulo 2 pi (a --from picture's whole record with it)
    bool quiet = false;  // no progress on a terminal, no warning of a long job
    // --orbit-info and --export-orbit: the orbit (J any finite number, theta
    // within [0, 2 pi]), --format text for a table, and --out for the CSV file.
    OrbitOption orbit;
    bool textFormat = false;
    // --periodic-orbit: the type whose orbits are printed; --render's
    // --mark-periodic and --manifolds, drawn after everything else in the
    // order given, the manifolds in --manifold-colors.
    PeriodicOption periodic;
    std::vector<PeriodicOption> marks;
    std::vector<PeriodicOption> manifolds;
    LONG unstableColor = 0;
    LONG stableColor = 0;
};

// Reads the arguments after the program's name. False with *error, one line
// starting with "dezorir: ", for anything it cannot take; *command is then
// undefined.
bool parseCommandLine(std::span<const std::string> args, CommandLine* command, std::string* error);

// What a render draws: the record (K, ranges, and the runs in the order they
// are drawn: the --from picture's, the orbits, then the portrait's seeds from
// portraitFirst on) and the picture's size.
struct RenderPlan {
    PictureRecord record;
    SIZEL size{0, 0};
    size_t portraitFirst = 0;
    // The periodic lines from periodicFirst on are the command's, drawn after
    // the portrait; their manifolds' sweeps are known once drawn.
    size_t periodicFirst = 0;
    // A chaos map to compute under the orbits; one start per pel takes the
    // plot area's pels once the picture is laid out.
    bool chaosGiven = false;
    ChaosMapSettings chaos;
};

// Joins a parsed --render command with the --from picture (nullptr without
// one; fromSize is its size in pels) and checks what only the whole shows:
// the ranges against the size's pels, the orbits' starts against the ranges,
// the number of orbits against what a record holds. Error as above.
bool planRender(const CommandLine& command, const PictureRecord* from, SIZEL fromSize, RenderPlan* plan,
                std::string* error);

// What --help prints.
std::string usageText();
// What --version prints: "dezorir VERSION".
std::string versionText();
