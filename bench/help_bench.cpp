// The help window's index for libraries of growing size, up to the largest
// the reader accepts: 65,535 panels, each with a title and two index terms
// (3.2 MB). Each run is timed from the Index request until the index is shown.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench/bench_util.h"
#include "bench/bench_window.h"
#include "platform/pmhelp.h"
#include "platform/testing.h"

namespace fs = std::filesystem;

namespace {

constexpr HelpTableRow ROWS[] = {{1, 1001, 1}};
constexpr HelpTableResource TABLES[] = {
    {.id = 1000, .kind = HELP_TABLE, .rows = ROWS},
    {.id = 1001, .kind = HELP_SUBTABLE},
};
const ResourceModule MODULE = [] {
    ResourceModule module{};
    module.helpTables = TABLES;
    return module;
}();

BenchWindow window;
fs::path folder;

// A short word of mixed case that differs from panel to panel, so that the
// entries arrive in no particular order and sort without regard to case.
std::string word(unsigned n, unsigned salt) {
    unsigned x = (n + 1) * 2654435761u ^ salt * 40503u;
    std::string w;
    for (int i = 0; i < 4; ++i, x /= 26) w += static_cast<char>((i == 0 && (x & 64) ? 'A' : 'a') + x % 26);
    return w;
}

std::string libraryName(int panels) { return "bench-" + std::to_string(panels) + ".hlp"; }

// Panels 1 to `panels`, each with one line of text and two index terms.
void writeLibrary(int panels) {
    std::string text = "@help-library 1\n";
    for (int n = 1; n <= panels; ++n) {
        const auto u = static_cast<unsigned>(n);
        text += "@panel " + std::to_string(n) + " " + word(u, 1) + "\nx\n@index " + word(u, 2) + "\n@index " +
                word(u, 3) + "\n";
    }
    text += "@end\n";
    std::ofstream(folder / libraryName(panels), std::ios::binary) << text;
}

void BM_ShowIndex(benchmark::State& state) {
    const int panels = static_cast<int>(state.range(0));
    const std::string name = libraryName(panels);
    for (auto _ : state) {
        HELPINIT init{};
        init.cb = sizeof init;
        init.phtHelpTable = PHELPTABLE_FROM_ID(1000);
        init.hmodHelpTableModule = &MODULE;
        init.pszHelpWindowTitle = const_cast<PSZ>("Bench Help");
        init.pszHelpLibraryName = const_cast<PSZ>(name.c_str());
        HWND help = WinCreateHelpInstance(window.hab, &init);
        if (!help) {
            state.SkipWithError("the library was refused");
            return;
        }
        TestPumpEvents();
        const auto begin = std::chrono::steady_clock::now();
        WinSendMsg(help, HM_HELP_INDEX, MPVOID, MPVOID);
        TestPumpEvents();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        if (TestHelpQueryView(help) != TEST_HELP_INDEX) state.SkipWithError("the index is not shown");
        WinDestroyHelpInstance(help);
        TestPumpEvents();
    }
    // Entries per second. Showing the window costs the same for every size, so
    // a figure for the largest library at least as high as for the smallest
    // means the index grows no faster than its entries.
    state.SetItemsProcessed(state.iterations() * panels * 3);
}
BENCHMARK(BM_ShowIndex)->Arg(5000)->Arg(20000)->Arg(65535)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/dezorir-help-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    folder = pattern;
    setenv("DEZORIR_HELP_PATH", pattern, 1);
    for (int panels : {5000, 20000, 65535}) writeLibrary(panels);
    window = openBenchWindow(640, 480);

    ThroughputReporter& reporter = runBenchmarks(argc, argv);
    reporter.printRatio("BM_ShowIndex/65535/iterations:5/manual_time", "BM_ShowIndex/5000/iterations:5/manual_time");

    closeBenchWindow(window);
    fs::remove_all(folder);
    return 0;
}
