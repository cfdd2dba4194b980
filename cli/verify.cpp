/*
 * Draws a saved picture again from the record kept in its PNG text and compares the result with
 * the file. Each orbit's end point is checked bit for bit, and then every pel. The record and size
 * come from PngReadTextAndSize and parsePicture. The drawing is done on an offscreen Canvas at the
 * picture's own size, with the chaos map, the replay and the axes, while a RenderProgress reports.
 * The file's pels are loaded into a second Canvas, and firstDifference scans the two. The first
 * difference, or its absence, becomes the single verdict line and the exit code.
 */
#include "cli/verify.h"

#include "cli/progress.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/color.h"
#include "dialogs/picturesize.h"
#include "engine/chaos_draw.h"
#include "engine/replay.h"
#include "platform/pmgpi.h"
#include "platform/pmpng.h"
#include "platform/pmwin.h"
#include "plot/axes.h"
#include "plot/bitmap.h"
#include "plot/repaint.h"
#include "plot/resolution.h"

namespace {

// Both coordinates are printed with 17 significant digits, so two end points that differ in their
// last bit show different text.
std::string pointText(OrbitPoint p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.17g, %.17g)", p.j, p.theta);
    return text;
}

std::string rgbText(uint32_t rgb) {
    char text[16];
    // Only the low 24 bits are printed, matching the bits that firstDifference compares.
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
    return text;
}

// The bytes are compared rather than the values, so 0.0 and -0.0 count as different and identical
// NaNs count as equal.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A surface the size of the picture, for the drawing or for the file's pels.
struct Canvas {
    // The constructor makes the bitmap and the destructor frees it, so both canvases are gone
    // before the message queue is destroyed.
    BackingBitmap bitmap;
    explicit Canvas(SIZEL size) { recreateBackingBitmap(bitmap, NULLHANDLE, size); }
    ~Canvas() { destroyBackingBitmap(bitmap); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
};

// Where two canvases of one size first differ, rows from the top and
// columns from the left, as a picture viewer counts them; false if nowhere.
bool firstDifference(HPS drawn, HPS file, LONG* x, LONG* y, uint32_t* drawnRgb, uint32_t* fileRgb) {
    PELWRITER a{}, b{};
    if (!GpiQueryPelWriter(drawn, &a) || !GpiQueryPelWriter(file, &b) || a.height != b.height) return false;
    // Each canvas is stepped by its own stride, and the columns compared run to the smaller
    // stride.
    const intptr_t width = std::min(a.stride, b.stride);
    for (LONG row = 0; row < a.height; ++row) {
        const uint32_t* p = a.pels + row * a.stride;
        const uint32_t* q = b.pels + row * b.stride;
        for (intptr_t column = 0; column < width; ++column) {
            // A pel that differs only in its top byte counts as equal.
            if (((p[column] ^ q[column]) & 0xFFFFFFu) == 0) continue;
            *x = static_cast<LONG>(column);
            *y = row;
            *drawnRgb = p[column];
            *fileRgb = q[column];
            return true;
        }
    }
    return false;
}

}  // namespace

int verifyCommand(const CommandLine& command) {
    const std::string& path = command.picture;
    std::string text, error;
    SIZEL size{0, 0};
    PictureRecord record;
    if (!PngReadTextAndSize(path.c_str(), PICTURE_KEYWORD, PICTURE_MAX_TEXT, &text, &size, &error)) {
        std::fprintf(stderr, "dezorir: --verify: %s\n", error.c_str());
        return EXIT_BAD_ARGUMENTS;
    }
    if (!parsePicture(text, ColorIndexTable, &record, &error)) {
        std::fprintf(stderr, "dezorir: --verify %s: %s\n", path.c_str(), error.c_str());
        return EXIT_BAD_ARGUMENTS;
    }
    // A record using the system sine is treated as version 1; its end points are not checked, only
    // its pels.
    const bool version1 = record.sine == MapSine::System;
    // The pels are compared at the picture's own size, where its record
    // draws them; a picture larger than the program draws has only its end
    // points checked, drawn for that on a single pel.
    const bool drawable = size.cx <= PICTURE_MAX_SIDE && size.cy <= PICTURE_MAX_SIDE;
    // When either side exceeds PICTURE_MAX_SIDE, only the end points are checked, so a one-pel
    // canvas is enough for the replay.
    const SIZEL drawnSize = drawable ? size : SIZEL{1, 1};
    // As --from refuses ranges that the picture's pels cannot resolve.
    const ViewRanges& r = record.ranges;
    if (drawable && (!rangeResolvable(r.jMin, r.jMax, size.cx) || !rangeResolvable(r.thetaMin, r.thetaMax, size.cy))) {
        std::fprintf(stderr,
                     "dezorir: --verify %s: a range is too narrow to plot on %dx%d pels: it holds fewer distinct "
                     "numbers than the plot has pels\n",
                     path.c_str(), static_cast<int>(size.cx), static_cast<int>(size.cy));
        return EXIT_BAD_ARGUMENTS;
    }

    // As in a render, the offscreen platform makes a display unnecessary.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    int code = 0;
    std::string verdict;
    {
        Canvas drawn(drawnSize);
        PlotFrame frame;
        layoutSurface(drawn.bitmap.hps, drawnSize, record.ranges, frame);
        std::vector<OrbitPoint> reached;
        {
            // The progress lives only while the map and orbits are drawn. Its destructor stops the
            // watcher and clears the terminal line before the axes and the verdict.
            RenderProgress progress(pictureIterates(record) + chaosMapIterates(record), command.quiet);
            if (record.hasChaosMap) {
                ChaosMapCache cache;
                drawPictureChaosMap(
                    ChaosMapJob{record.k, record.ranges, record.chaosMap}, frame, drawn.bitmap.hps, NULLHANDLE,
                    [&progress](uint64_t done, uint64_t) {
                        progress.mapped.store(done);
                        return true;
                    },
                    cache);
                // The map's count is set to its full total once it is drawn, because the watcher
                // adds the map's count to the replayed iterates.
                progress.mapped.store(chaosMapIterates(record));
            }
            replayPicture(
                record, frame, drawn.bitmap.hps, NULLHANDLE,
                [&progress](uint64_t done, uint64_t) {
                    progress.replayed.store(done);
                    return true;
                },
                &reached);
        }
        // The plot clip is reset so that the axes are drawn outside the plot area as well, as a
        // render draws them.
        resetPlotClip(drawn.bitmap.hps);
        drawAxes(drawn.bitmap.hps, frame);

        const std::string sine = version1 ? " (a version-1 picture, drawn again with this machine's system sine)" : "";
        // The loop stops at the first orbit that differs, since code is then EXIT_DIFFERS, and it
        // is skipped for a version-1 record.
        for (size_t i = 0; i < record.runs.size() && !version1 && code == 0; ++i) {
            const OrbitRun& run = record.runs[i];
            if (sameBits(reached[i].j, run.end.j) && sameBits(reached[i].theta, run.end.theta)) continue;
            verdict = path + ": differs from its record: orbit " + std::to_string(i + 1) + " of " +
                      std::to_string(record.runs.size()) + ", from " + pointText(run.start) + ", ends at " +
                      pointText(reached[i]) + " where the record says " + pointText(run.end) + ".";
            code = EXIT_DIFFERS;
        }
        const std::string pels = std::to_string(size.cx) + " x " + std::to_string(size.cy) + " pels";
        // The pels are compared only when every end point agreed and the picture was drawn at its
        // own size.
        if (code == 0 && drawable) {
            Canvas file(size);
            LONG x = 0, y = 0;
            uint32_t drawnRgb = 0, fileRgb = 0;
            // A file whose pels cannot be read is a bad argument rather than a difference; the
            // verdict stays empty, so only the stderr line appears.
            if (!PngReadBitmap(path.c_str(), file.bitmap.hbm, &error)) {
                std::fprintf(stderr, "dezorir: --verify: %s\n", error.c_str());
                code = EXIT_BAD_ARGUMENTS;
            } else if (firstDifference(drawn.bitmap.hps, file.bitmap.hps, &x, &y, &drawnRgb, &fileRgb)) {
                verdict = path + ": differs from its record: the pel at x " + std::to_string(x) + ", y " +
                          std::to_string(y) + " (from the top left) is " + rgbText(fileRgb) + " in the file and " +
                          rgbText(drawnRgb) + " drawn from the record" + sine + ".";
                code = EXIT_DIFFERS;
            }
        }
        if (code == 0) {
            const std::string orbits = std::to_string(record.runs.size()) + " orbit" +
                                       (record.runs.size() == 1 ? "" : "s") + " of " +
                                       std::to_string(pictureIterates(record)) + " iterates" +
                                       (record.periodic.empty() ? "" : " (and its marks and manifolds)");
            const std::string larger = "the picture being larger than 8192 a side";
            // There are three agreeing verdicts: version 1 too large to draw checks nothing,
            // version 1 checks only pels, and otherwise end points plus pels when drawable.
            if (version1 && !drawable)
                verdict = path + ": nothing to check: a version-1 record has no end points, and its pels are not "
                                 "drawn again, " + larger + ".";
            else if (version1)
                verdict = path + ": agrees with its record" + sine + ": all its " + pels + " (the " + orbits +
                          "; a version-1 record has no end points to check).";
            else
                verdict = path + ": agrees with its record: the end points of its " + orbits + ", bit for bit, and " +
                          (drawable ? "all its " + pels + "." : "none of its " + pels + ", " + larger + ".");
        }
    }
    // An empty verdict means an error has already been printed on stderr.
    if (!verdict.empty()) std::printf("%s\n", verdict.c_str());
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return code;
}
