#include "cli/render.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/color.h"
#include "engine/replay.h"
#include "platform/pmgpi.h"
#include "platform/pmpng.h"
#include "platform/pmwin.h"
#include "plot/axes.h"
#include "plot/bitmap.h"
#include "plot/repaint.h"

namespace {

int refuse(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    return EXIT_BAD_ARGUMENTS;
}

// How often the progress line changes, and how long the rate is measured
// before the time a job will take is judged.
constexpr auto PROGRESS_PERIOD = std::chrono::milliseconds(250);
constexpr double MEASURE_SECONDS = 1.0;
constexpr double LONG_JOB_SECONDS = 3600.0;

// A time as a person reads it: its two largest units.
std::string durationText(double seconds) {
    if (seconds < 0.5) return "less than a second";
    const auto whole = static_cast<uint64_t>(seconds + 0.5);
    const uint64_t days = whole / 86400, hours = whole / 3600 % 24, minutes = whole / 60 % 60, secs = whole % 60;
    const auto unit = [](uint64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    // The smaller unit is left out where it is nought.
    const auto two = [&unit](uint64_t big, const char* bigOne, const char* bigMany, uint64_t small,
                             const char* smallOne, const char* smallMany) {
        return unit(big, bigOne, bigMany) + (small > 0 ? " " + unit(small, smallOne, smallMany) : "");
    };
    if (days > 0) return two(days, "day", "days", hours, "hour", "hours");
    if (hours > 0) return two(hours, "hour", "hours", minutes, "minute", "minutes");
    if (minutes > 0) return two(minutes, "minute", "minutes", secs, "second", "seconds");
    return unit(secs, "second", "seconds");
}

// What a render says while it draws: on a terminal, a line with the part
// drawn and the time left, rewritten a few times a second and cleared at the
// end; anywhere, once the rate is measured, a warning when the whole would
// take more than an hour. Nothing with --quiet.
class RenderProgress {
public:
    RenderProgress(uint64_t total, bool quiet) : total_(total), onTerminal_(isatty(STDERR_FILENO) == 1) {
        if (!quiet && total > 0) watcher_ = std::thread([this] { watch(); });
    }
    ~RenderProgress() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        wake_.notify_all();
        if (watcher_.joinable()) watcher_.join();
    }
    RenderProgress(const RenderProgress&) = delete;
    RenderProgress& operator=(const RenderProgress&) = delete;

    // The iterates of the orbits replayed one by one, and the portrait's.
    std::atomic<uint64_t> replayed{0};
    PortraitProgress portrait;

private:
    void watch() {
        const auto start = std::chrono::steady_clock::now();
        bool judged = false, shown = false;
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, PROGRESS_PERIOD, [this] { return finished_; })) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const uint64_t done = std::min(total_, replayed.load() + portrait.iterates.load());
            const double rate = done / elapsed;  // iterates a second
            const double left = rate > 0 ? (total_ - done) / rate : 0.0;
            if (!judged && elapsed >= MEASURE_SECONDS && rate > 0) {
                judged = true;
                if (elapsed + left > LONG_JOB_SECONDS) {
                    char speed[32];
                    std::snprintf(speed, sizeof speed, "%.0f", rate / 1e6);
                    std::fprintf(stderr,
                                 "%sdezorir: %llu iterates at the %s M/s measured will take about %s; Ctrl+C stops "
                                 "it\n",
                                 shown ? "\r\x1b[K" : "", static_cast<unsigned long long>(total_), speed,
                                 durationText(elapsed + left).c_str());
                }
            }
            if (!onTerminal_) continue;
            const int percent = static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total_));
            std::string line = "\rdezorir: " + std::to_string(percent) + "% drawn";
            if (done == total_) line += ", writing the file";
            else if (rate > 0) line += ", about " + durationText(left) + " left";
            std::fprintf(stderr, "%s\x1b[K", line.c_str());
            std::fflush(stderr);
            shown = true;
        }
        if (shown) std::fprintf(stderr, "\r\x1b[K");
        std::fflush(stderr);
    }

    const uint64_t total_;
    const bool onTerminal_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool finished_ = false;
    std::thread watcher_;
};

// Lays the bitmap out as the window would be at its size, and draws the
// orbits as the tracer drew them, then the portrait, then the axes on top, as
// Save Picture draws a picture anew. Each run's end point goes into the plan's
// record.
void drawPicture(BackingBitmap& canvas, RenderPlan& plan, RenderProgress& progress) {
    PlotFrame frame;
    PictureRecord& record = plan.record;
    layoutSurface(canvas.hps, plan.size, record.ranges, frame);
    PictureRecord orbits{record.k, record.ranges, {}, record.sine};
    orbits.runs.assign(record.runs.begin(), record.runs.begin() + long(plan.portraitFirst));
    std::vector<OrbitPoint> reached;
    replayPicture(
        orbits, frame, canvas.hps, NULLHANDLE,
        [&progress](uint64_t done, uint64_t) {
            progress.replayed.store(done);
            return true;
        },
        &reached);
    for (size_t i = 0; i < reached.size(); ++i) record.runs[i].end = reached[i];
    progress.replayed.store(pictureIterates(orbits));
    resetPlotClip(canvas.hps);
    if (plan.portraitFirst < record.runs.size()) {
        PortraitJob job{record.k, frame, {}, record.sine};
        job.runs.assign(record.runs.begin() + long(plan.portraitFirst), record.runs.end());
        drawPortrait(job, canvas.hps, NULLHANDLE, portraitWorkerCount(), progress.portrait);
        const std::vector<OrbitPoint>& ends = progress.portrait.reached;
        for (size_t i = 0; i < ends.size(); ++i) record.runs[plan.portraitFirst + i].end = ends[i];
        resetPlotClip(canvas.hps);
    }
    drawAxes(canvas.hps, frame);
}

}  // namespace

int renderCommand(const CommandLine& command) {
    std::string error;
    PictureRecord from;
    SIZEL fromSize{0, 0};
    if (!command.from.empty()) {
        std::string text;
        if (!PngReadTextAndSize(command.from.c_str(), PICTURE_KEYWORD, PICTURE_MAX_TEXT, &text, &fromSize, &error))
            return refuse("dezorir: --from: " + error);
        if (!parsePicture(text, ColorIndexTable, &from, &error))
            return refuse("dezorir: --from " + command.from + ": " + error);
    }
    RenderPlan plan;
    if (!planRender(command, command.from.empty() ? nullptr : &from, fromSize, &plan, &error)) return refuse(error);
    // Asked before the drawing, which can take long, and asked again by the write.
    if (!PngCheckTarget(command.output.c_str(), &error)) return refuse("dezorir: " + error);

    // No window is made, so no display is needed: a dead or missing one must
    // not stop the render.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    BackingBitmap canvas;
    recreateBackingBitmap(canvas, NULLHANDLE, plan.size);
    bool written = false;
    {
        RenderProgress progress(pictureIterates(plan.record), command.quiet);
        drawPicture(canvas, plan, progress);
        written = PngWriteBitmap(canvas.hbm, command.output.c_str(), PICTURE_KEYWORD, formatPicture(plan.record),
                                 &error);
    }
    destroyBackingBitmap(canvas);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return written ? 0 : refuse("dezorir: " + error);
}
