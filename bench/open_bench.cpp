// Opening a saved 1920 x 1080 picture of 100 million iterates in the real
// main window: at the size it was saved, where its pels are shown as they
// are, against a window of another size, where its record is drawn again.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/bench_viewer_window.h"
#include "dialogs/color.h"
#include "engine/replay.h"
#include "platform/pmgpi.h"
#include "platform/pmpng.h"
#include "platform/testing.h"
#include "plot/axes.h"
#include "plot/repaint.h"
#include "ui/viewer.h"

namespace {

namespace fs = std::filesystem;

constexpr LONG WIDTH = 1920;
constexpr LONG HEIGHT = 1080;
// A 10 x 10 portrait of a million iterates per orbit, over the whole square.
constexpr int SIDE = 10;
constexpr uint64_t ITERATES_PER_ORBIT = 1'000'000;
constexpr uint64_t ITERATES = uint64_t{SIDE} * SIDE * ITERATES_PER_ORBIT;

HWND client = NULLHANDLE;
std::string savedPicture;  // 1920 x 1080, as the window is
std::string smallPicture;  // the same record at 1280 x 720

// Draws the record at a size and writes it with its end points, as Save
// Picture at another size does.
void writePicture(const std::string& path, PictureRecord record, SIZEL size) {
    BackingBitmap canvas;
    recreateBackingBitmap(canvas, client, size);
    PlotFrame frame;
    layoutSurface(canvas.hps, size, record.ranges, frame);
    std::vector<OrbitPoint> reached;
    replayPicture(record, frame, canvas.hps, NULLHANDLE, [](uint64_t, uint64_t) { return true; }, &reached);
    for (size_t i = 0; i < reached.size(); ++i) record.runs[i].end = reached[i];
    resetPlotClip(canvas.hps);
    drawAxes(canvas.hps, frame);
    std::string error;
    if (!PngWriteBitmap(canvas.hbm, path.c_str(), PICTURE_KEYWORD, formatPicture(record), &error))
        std::fprintf(stderr, "%s\n", error.c_str());
    destroyBackingBitmap(canvas);
}

void open(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        openPictureFile(client, path);
        if (viewer.picture.runs.size() != size_t{SIDE} * SIDE) state.SkipWithError("the picture did not open");
    }
    state.SetItemsProcessed(state.iterations() * int64_t{ITERATES});
}

void BM_OpenAtSavedSize(benchmark::State& state) { open(state, savedPicture); }
BENCHMARK(BM_OpenAtSavedSize)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_OpenAtOtherSize(benchmark::State& state) { open(state, smallPicture); }
BENCHMARK(BM_OpenAtOtherSize)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    ViewerWindow window = openViewerWindow(WIDTH, HEIGHT);
    if (!window.frame) return 1;
    client = window.client;

    const fs::path folder = fs::temp_directory_path() / ("dezorir-open-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    savedPicture = (folder / "saved.png").string();
    smallPicture = (folder / "small.png").string();
    PictureRecord record{0.971635, ViewRanges{0.0, 0.0, TWO_PI, TWO_PI}, {}};
    const LONG palette[] = {CLR_BLUE, CLR_RED, CLR_DARKGREEN, CLR_BROWN};
    record.runs = portraitSeeds(PortraitSettings{SIDE, SIDE, ITERATES_PER_ORBIT, true}, record.ranges, palette);
    std::printf("writing the pictures: %llu iterates each\n", static_cast<unsigned long long>(ITERATES));
    writePicture(savedPicture, record, SIZEL{WIDTH, HEIGHT});
    writePicture(smallPicture, record, SIZEL{1280, 720});

    ThroughputReporter& reporter = runBenchmarks(argc, argv);
    reporter.printRatio("BM_OpenAtSavedSize/iterations:5/real_time", "BM_OpenAtOtherSize/iterations:2/real_time");

    fs::remove_all(folder);
    closeViewerWindow(window);
    return 0;
}
