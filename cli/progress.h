// What the command line says while it draws a picture: --render, and
// --verify, which draws a saved one again.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "engine/portrait.h"

// How often the progress line changes, and how long the rate is measured
// before the time a job will take is judged.
inline constexpr auto PROGRESS_PERIOD = std::chrono::milliseconds(250);
inline constexpr double MEASURE_SECONDS = 1.0;
inline constexpr double LONG_JOB_SECONDS = 3600.0;

// A time as a person reads it: its two largest units.
inline std::string durationText(double seconds) {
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
    // The start-iterates of a chaos map computed so far.
    std::atomic<uint64_t> mapped{0};
    PortraitProgress portrait;

private:
    void watch() {
        const auto start = std::chrono::steady_clock::now();
        bool judged = false, shown = false;
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, PROGRESS_PERIOD, [this] { return finished_; })) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const uint64_t done = std::min(total_, replayed.load() + portrait.iterates.load() + mapped.load());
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
