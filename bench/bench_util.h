// Shared pieces of the benchmark programs: a reporter that keeps each run's
// throughput so that a program can print ratios measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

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
