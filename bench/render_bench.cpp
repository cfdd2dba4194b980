// The real program rendering from the command line, timed from its start to
// its exit: a 3840 x 2160 picture of a 16 x 16 portrait of 20,000 iterates per
// orbit, against the same command with a 1 x 1 portrait of one iterate (the
// start-up, the layout, the axes and the PNG of that size) and against a
// 16 x 16 picture (the process's start alone).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path folder;

// Runs the program once and waits for its exit; false if it failed.
bool runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(BENCH_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, BENCH_PROGRAM, nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void renderRepeatedly(benchmark::State& state, const std::vector<std::string>& args) {
    std::vector<std::string> command{"--render", (folder / "bench.png").string()};
    command.insert(command.end(), args.begin(), args.end());
    for (auto _ : state) {
        if (!runProgram(command)) {
            state.SkipWithError("the render failed");
            return;
        }
    }
    // One item per render, so that the ratio of two cases is the ratio of
    // their times, inverted.
    state.SetItemsProcessed(state.iterations());
}

void BM_RenderPortrait(benchmark::State& state) {
    renderRepeatedly(state, {"--size", "3840x2160", "--portrait", "16x16", "--iterates", "20000"});
}
BENCHMARK(BM_RenderPortrait)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_RenderStartUp(benchmark::State& state) {
    renderRepeatedly(state, {"--size", "3840x2160", "--portrait", "1x1", "--iterates", "1"});
}
BENCHMARK(BM_RenderStartUp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_ProcessStart(benchmark::State& state) {
    renderRepeatedly(state, {"--size", "16x16", "--portrait", "1x1", "--iterates", "1"});
}
BENCHMARK(BM_ProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Renders per second of a case, whatever suffixes its name got.
double rendersPerSecond(const ThroughputReporter& reporter, const std::string& name) {
    for (const auto& [key, value] : reporter.itemsPerSecond)
        if (key == name || key.rfind(name + "/", 0) == 0) return value;
    return 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    folder = fs::temp_directory_path() / ("dezorir-render-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    // As in a desktop session; without it Qt warns at every start.
    setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 0);
    ThroughputReporter& reporter = runBenchmarks(argc, argv);
    const double whole = rendersPerSecond(reporter, "BM_RenderPortrait");
    const double startUp = rendersPerSecond(reporter, "BM_RenderStartUp");
    const double process = rendersPerSecond(reporter, "BM_ProcessStart");
    if (whole > 0 && startUp > 0 && process > 0) {
        std::printf("portrait render: %.0f ms from start to exit\n", 1000.0 / whole);
        std::printf("of which start-up, layout, axes and PNG at that size: %.0f ms (%.1f %%)\n", 1000.0 / startUp,
                    100.0 * whole / startUp);
        std::printf("of which the process's start alone: %.0f ms (%.1f %%)\n", 1000.0 / process,
                    100.0 * whole / process);
    }
    fs::remove_all(folder);
    return 0;
}
