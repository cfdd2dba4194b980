// The map's step in vector lanes against the bare single-orbit loop with the
// C library's sine (the reference), in one run: the single orbit with the
// map's own sine, a block of 256 orbits (the portrait's 16 x 16 seeds) on one
// core for every vector target the processor has, and the bare vector loop
// on every core, one block per thread, drawing nothing: the limit a
// multi-orbit picture can reach. Each figure is iterates per second; the
// ratios to the reference follow the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "engine/lanes/step_block.h"
#include "engine/orbit.h"
#include "engine/vector_state.h"

namespace {

constexpr double K = 0.97;
constexpr size_t ORBITS = 256;
// Rounds of the block per timed call: some milliseconds, far more than a
// thread's start.
constexpr int ROUNDS = 4000;

const char* const REFERENCE = "BM_BareSingleOrbit/LibrarySine";

// The processor time of the whole process, every thread together.
double processSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The bare single-orbit loop, from a start in the chaotic layer around the
// hyperbolic point, as the other benchmarks run it.
template <OrbitPoint (*Step)(OrbitPoint, double)>
void BM_BareSingleOrbit(benchmark::State& state) {
    cleanVectorState();
    OrbitPoint p{0.05, 3.0};
    for (auto _ : state) {
        p = Step(p, K);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSingleOrbit<stepStandardMapSystemSine>)->Name(REFERENCE);
BENCHMARK(BM_BareSingleOrbit<stepStandardMap>)->Name("BM_BareSingleOrbit/ExactSine");

// The block on this core with one target, orbits continuing across calls.
void blockOnOneCore(benchmark::State& state, int64_t target) {
    selectLaneTarget(target);
    cleanVectorState();
    std::vector<double> j(ORBITS), theta(ORBITS);
    for (size_t i = 0; i < ORBITS; ++i) {
        j[i] = 0.1 + 0.01 * static_cast<double>(i);
        theta[i] = 0.1 + 0.003 * static_cast<double>(i);
    }
    const uint64_t scalarBefore = laneScalarStepCount();
    for (auto _ : state) {
        stepOrbitBlockBare(K, ORBITS, ROUNDS, j.data(), theta.data());
        benchmark::DoNotOptimize(j.data());
    }
    const double steps = static_cast<double>(state.iterations()) * ORBITS * ROUNDS;
    state.SetItemsProcessed(static_cast<int64_t>(steps));
    state.counters["scalar_share"] = static_cast<double>(laneScalarStepCount() - scalarBefore) / steps;
    selectLaneTarget(0);
}

// A small block with its path, as a portrait's last orbits are stepped, on
// the processor's best target: a block of one orbit should cost about one
// scalar step with the map's own sine.
void BM_SmallBlockWithPath(benchmark::State& state) {
    cleanVectorState();
    constexpr int SMALL_ROUNDS = 64;
    const size_t count = static_cast<size_t>(state.range(0));
    std::vector<double> j(count), theta(count);
    std::vector<double> pathJ(count * SMALL_ROUNDS), pathTheta(count * SMALL_ROUNDS);
    for (size_t i = 0; i < count; ++i) {
        j[i] = 0.05 + 0.01 * static_cast<double>(i);
        theta[i] = 3.0 + 0.003 * static_cast<double>(i);
    }
    for (auto _ : state) {
        stepOrbitBlock(K, count, SMALL_ROUNDS, j.data(), theta.data(), pathJ.data(), pathTheta.data());
        benchmark::DoNotOptimize(pathJ.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count * SMALL_ROUNDS));
}
BENCHMARK(BM_SmallBlockWithPath)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(32)->Arg(64)->Arg(128);

// The bare vector loop on every core with the processor's best target.
// What the all-core loop had of the machine, for the summary.
struct {
    double coresBusy = 0.0;
    double perProcessorSecond = 0.0;
    unsigned threads = 0;
} allCores;

// cores_busy, the processor time of all threads over the wall time, shows
// how much of the machine the loop had: other programs lower it.
void BM_BareVectorLoopAllCores(benchmark::State& state) {
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const auto wallBegin = std::chrono::steady_clock::now();
    const double cpuBegin = processSeconds();
    for (auto _ : state) benchmark::DoNotOptimize(stepBlocksOnAllCores(K, threads, ORBITS, ROUNDS));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBegin).count();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * threads * ORBITS * ROUNDS));
    state.counters["threads"] = threads;
    const double cpu = processSeconds() - cpuBegin;
    state.counters["cores_busy"] = wall > 0 ? cpu / wall : 0.0;
    allCores.coresBusy = wall > 0 ? cpu / wall : 0.0;
    const double iterates = static_cast<double>(state.iterations()) * threads * ORBITS * ROUNDS;
    allCores.perProcessorSecond = cpu > 0 ? iterates / cpu : 0.0;
    allCores.threads = threads;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> names;
    for (const LaneTarget& target : laneTargets()) {
        names.push_back(std::string("BM_BlockOneCore/") + target.name);
        benchmark::RegisterBenchmark(names.back().c_str(), blockOnOneCore, target.bits);
    }
    benchmark::RegisterBenchmark("BM_BareVectorLoopAllCores", BM_BareVectorLoopAllCores)->UseRealTime();
    names.insert(names.begin(), "BM_BareSingleOrbit/ExactSine");
    names.push_back("BM_BareVectorLoopAllCores/real_time");

    const ThroughputReporter& reporter = runBenchmarks(argc, argv);
    const auto reference = reporter.itemsPerSecond.find(REFERENCE);
    if (reference == reporter.itemsPerSecond.end() || reference->second <= 0) return 0;
    std::printf("reference %s: %.1f million iterates per second\n", REFERENCE, reference->second / 1e6);
    for (const std::string& name : names) {
        const auto it = reporter.itemsPerSecond.find(name);
        if (it == reporter.itemsPerSecond.end()) continue;
        std::printf("%-36s %8.1f million iterates per second, %6.2f times the reference\n", name.c_str(),
                    it->second / 1e6, it->second / reference->second);
    }
    if (allCores.coresBusy > 0) {
        std::printf("the all-core loop had %.2f of %u cores; per second of processor time it did %.1f million "
                    "iterates, %.2f times the reference\n",
                    allCores.coresBusy, allCores.threads, allCores.perProcessorSecond / 1e6,
                    allCores.perProcessorSecond / reference->second);
    }
    return 0;
}
