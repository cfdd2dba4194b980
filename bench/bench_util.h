// Shared pieces of the benchmark programs: a reporter that keeps each run's
// throughput so that a program can print ratios measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "plot/frame.h"

class ThroughputReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end()) itemsPerSecond[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints numerator / denominator as a percentage; false if either is missing.
    bool printRatio(const std::string& numerator, const std::string& denominator) const {
        auto n = itemsPerSecond.find(numerator);
        auto d = itemsPerSecond.find(denominator);
        if (n == itemsPerSecond.end() || d == itemsPerSecond.end() || d->second <= 0) return false;
        std::printf("ratio %s / %s: %.1f %%\n", numerator.c_str(), denominator.c_str(),
                    100.0 * n->second / d->second);
        return true;
    }

    std::map<std::string, double> itemsPerSecond;
};

// Runs every benchmark of the program with the throughput reporter.
inline ThroughputReporter& runBenchmarks(int argc, char** argv) {
    static ThroughputReporter reporter;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter;
}

// A 1920 x 1080 client at 96 dots per inch, as the orbit benchmarks use it.
inline constexpr int BENCH_WIDTH = 1920;
inline constexpr int BENCH_HEIGHT = 1080;
inline constexpr double PAGE_PER_PEL = 2540.0 / 96.0;  // page units (0.01 mm) per pel

// A 32-bit image that takes page positions, as a window or bitmap surface does.
struct PelSink {
    std::vector<uint32_t> pels = std::vector<uint32_t>(size_t{BENCH_WIDTH} * BENCH_HEIGHT);
    uint32_t color = 0xff0000ff;

    void setPel(PagePoint p) {
        const int x = static_cast<int>(p.x / PAGE_PER_PEL);
        const int y = static_cast<int>(p.y / PAGE_PER_PEL);
        if (unsigned(x) < unsigned(BENCH_WIDTH) && unsigned(y) < unsigned(BENCH_HEIGHT))
            pels[size_t(BENCH_HEIGHT - 1 - y) * BENCH_WIDTH + size_t(x)] = color;
    }
};

// The default view on that client, with margins of a typical layout.
inline PlotFrame benchDefaultFrame() {
    PlotFrame f;
    f.clientWidth = static_cast<int32_t>(BENCH_WIDTH * PAGE_PER_PEL);
    f.clientHeight = static_cast<int32_t>(BENCH_HEIGHT * PAGE_PER_PEL);
    f.jMax = TWO_PI;
    f.thetaMax = TWO_PI;
    f.leftMargin = 1100;
    f.bottomMargin = 900;
    f.jScale = (f.clientWidth - 2 * f.leftMargin) / TWO_PI;
    f.thetaScale = (f.clientHeight - 2 * f.bottomMargin) / TWO_PI;
    return f;
}
