// The real program exporting 10^8 points of a chaotic orbit as CSV from the
// command line: the write speed (MB of file a second, from the program's
// start to its exit) and the program's peak memory (its largest resident set,
// as the kernel counts it), against the goals of 50 MB/s and 50 MB.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path folder;

void BM_ExportOrbit(benchmark::State& state) {
    const std::string rows = std::to_string(state.range(0));
    const fs::path out = folder / "orbit.csv";
    std::vector<std::string> args{BENCH_PROGRAM, "--export-orbit", "0.01,0.02," + rows, "--k", "1.2",
                                  "--out", out.string(), "--quiet"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    double seconds = 0.0, bytes = 0.0, peakBytes = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        if (posix_spawn(&child, BENCH_PROGRAM, nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("the program did not start");
            return;
        }
        int status = 0;
        struct rusage usage {};
        wait4(child, &status, 0, &usage);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the export failed");
            return;
        }
        bytes += static_cast<double>(fs::file_size(out));
        peakBytes = std::max(peakBytes, static_cast<double>(usage.ru_maxrss) * 1024.0);
        fs::remove(out);
    }
    state.counters["MB_per_s"] = bytes / 1e6 / seconds;
    state.counters["peak_MB"] = peakBytes / 1e6;
    state.counters["file_MB"] = bytes / 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ExportOrbit)->Arg(100'000'000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    folder = fs::temp_directory_path() / ("dezorir-export-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(folder);
    std::printf("Goals: 50 MB/s or more, a peak under 50 MB.\n");
    return 0;
}
