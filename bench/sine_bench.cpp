// The engine's correctly rounded sine against the C library's, in one run:
// latency (each argument computed from the last result) and throughput
// (independent arguments) in ns per call, and the bare single-orbit loop with
// each sine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "bench/bench_util.h"
#include "engine/exact_sine.h"
#include "engine/orbit.h"

namespace {

double librarySin(double x) { return std::sin(x); }
double libraryCos(double x) { return std::cos(x); }

// x -> PI + 3 f(x) keeps the arguments spread over [0.14, 6.14]; the figure
// includes that multiply and add.
template <double (*F)(double)>
void BM_Latency(benchmark::State& state) {
    double x = 1.0;
    for (auto _ : state) {
        x = 3.141592653589793 + 3.0 * F(x);
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations());
}

const std::vector<double>& arguments() {
    static const std::vector<double> args = [] {
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> angle(0.0, TWO_PI);
        std::vector<double> v(4096);
        for (double& x : v) x = angle(rng);
        return v;
    }();
    return args;
}

// One independent argument per iteration, so that the time is per call.
template <double (*F)(double)>
void BM_Throughput(benchmark::State& state) {
    const std::vector<double>& args = arguments();
    size_t i = 0;
    double sum = 0.0;
    for (auto _ : state) {
        sum += F(args[i]);
        i = (i + 1) % args.size();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

// The bare orbit loop, as bench_viewer runs it, from a start in the chaotic
// layer around the hyperbolic point.
template <OrbitPoint (*Step)(OrbitPoint, double)>
void BM_BareStep(benchmark::State& state) {
    OrbitPoint p{0.05, 3.0};
    for (auto _ : state) {
        p = Step(p, 0.971635);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Latency<exactSin>)->Name("BM_LatencyExactSin");
BENCHMARK(BM_Latency<librarySin>)->Name("BM_LatencyLibrarySin");
BENCHMARK(BM_Latency<exactCos>)->Name("BM_LatencyExactCos");
BENCHMARK(BM_Latency<libraryCos>)->Name("BM_LatencyLibraryCos");
BENCHMARK(BM_Throughput<exactSin>)->Name("BM_ThroughputExactSin");
BENCHMARK(BM_Throughput<librarySin>)->Name("BM_ThroughputLibrarySin");
BENCHMARK(BM_Throughput<exactCos>)->Name("BM_ThroughputExactCos");
BENCHMARK(BM_Throughput<libraryCos>)->Name("BM_ThroughputLibraryCos");
BENCHMARK(BM_BareStep<stepStandardMap>)->Name("BM_BareStepExactSine");
BENCHMARK(BM_BareStep<stepStandardMapSystemSine>)->Name("BM_BareStepSystemSine");

}  // namespace

int main(int argc, char** argv) {
    ThroughputReporter& reporter = runBenchmarks(argc, argv);
    reporter.printRatio("BM_LatencyExactSin", "BM_LatencyLibrarySin");
    reporter.printRatio("BM_ThroughputExactSin", "BM_ThroughputLibrarySin");
    reporter.printRatio("BM_LatencyExactCos", "BM_LatencyLibraryCos");
    reporter.printRatio("BM_ThroughputExactCos", "BM_ThroughputLibraryCos");
    reporter.printRatio("BM_BareStepExactSine", "BM_BareStepSystemSine");
    return 0;
}
