// The tracer's per-iterate costs in the base services: one critical-section
// pair around the pel writes and one query of the stop semaphore. Each is set
// against an empty loop and against one atomic increment measured in the same
// run, so that the ratios read alike on any machine.
#include <benchmark/benchmark.h>

#include <atomic>

#include "bench/bench_util.h"
#include "platform/doscalls.h"

namespace {

void BM_EmptyLoop(benchmark::State& state) {
    for (auto _ : state) benchmark::ClobberMemory();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyLoop);

void BM_AtomicIncrement(benchmark::State& state) {
    std::atomic<unsigned> counter{0};
    for (auto _ : state) counter.fetch_add(1, std::memory_order_acq_rel);
    benchmark::DoNotOptimize(counter.load());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AtomicIncrement);

void BM_CritSecPair(benchmark::State& state) {
    for (auto _ : state) {
        DosEnterCritSec();
        benchmark::ClobberMemory();
        DosExitCritSec();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CritSecPair);

// The holder entering again, as the repaint's font operations do.
void BM_CritSecNestedPair(benchmark::State& state) {
    DosEnterCritSec();
    for (auto _ : state) {
        DosEnterCritSec();
        benchmark::ClobberMemory();
        DosExitCritSec();
    }
    DosExitCritSec();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CritSecNestedPair);

void BM_QueryEventSem(benchmark::State& state) {
    HEV hev = NULLHANDLE;
    DosCreateEventSem(nullptr, &hev, 0, FALSE);
    ULONG count = 0;
    for (auto _ : state) {
        DosQueryEventSem(hev, &count);
        benchmark::DoNotOptimize(count);
    }
    DosCloseEventSem(hev);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueryEventSem);

}  // namespace

int main(int argc, char** argv) {
    ThroughputReporter& reporter = runBenchmarks(argc, argv);
    for (const char* name : {"BM_CritSecPair", "BM_CritSecNestedPair", "BM_QueryEventSem"}) {
        reporter.printRatio(name, "BM_EmptyLoop");
        reporter.printRatio(name, "BM_AtomicIncrement");
    }
    return 0;
}
