// Checks exactSin and exactCos against an independent reference on many
// arguments: by default 10^9 uniform in [0, 2 pi] and 10^8 random bit patterns
// (every finite double alike likely), for both functions, with a thread per
// core. Not part of the test suite: it takes a while.
//
// Most results are certified cheaply by the C library's sinl and cosl in
// 80-bit long double, the rest by MPFR at 200 bits (tools/sine_reference.h).
//
//   check_exact_sine [ANGLES [PATTERNS [SEED]]]
#include <mpfr.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "engine/exact_sine.h"
#include "tools/sine_reference.h"

namespace {

// The upper bound of the uniform angles in main's first phase.
constexpr double TWO_PI = 6.283185307179586;

// Each thread fills its own Counts, and run sums them after the join, so no atomics are needed.
struct Counts {
    uint64_t arguments = 0;
    uint64_t byMpfr = 0;  // results the long double reference could not certify
    uint64_t mismatches = 0;
};

// Keeps mismatch lines and progress lines from different threads from interleaving.
std::mutex printLock;

void check(double x, bool cosine, Counts& counts) {
    const double got = cosine ? exactCos(x) : exactSin(x);
    ++counts.arguments;
    // Starts out equal to got, so a result certified by long double passes without calling MPFR.
    double expected = got;
    if (!certifiedByLongDouble(x, cosine, got)) {
        ++counts.byMpfr;
        expected = nearestSinOrCos(x, cosine);
    }
    // The comparison is on bits, so a sign error on zero (+0.0 against -0.0) counts as a mismatch
    // that == would miss.
    if (std::bit_cast<uint64_t>(got) != std::bit_cast<uint64_t>(expected)) {
        ++counts.mismatches;
        std::lock_guard<std::mutex> lock(printLock);
        std::printf("MISMATCH %s(%a) = %a, nearest %a\n", cosine ? "cos" : "sin", x, got, expected);
        std::fflush(stdout);
    }
}

// Runs `count` arguments drawn by `draw` over the threads; prints progress.
template <class Draw>
Counts run(const char* name, uint64_t count, uint64_t seed, unsigned threads, Draw draw) {
    std::vector<Counts> perThread(threads);
    std::atomic<uint64_t> done{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Each thread gets its own stream for a given seed; for example seed 1 and thread 2
            // give 1000005.
            std::mt19937_64 rng(seed * 1000003 + t);
            // The remainder goes one each to the first threads; for example 10 arguments over 4
            // threads gives 3, 3, 2, 2.
            const uint64_t mine = count / threads + (t < count % threads ? 1 : 0);
            Counts& c = perThread[t];
            for (uint64_t i = 0; i < mine; ++i) {
                const double x = draw(rng);
                check(x, false, c);
                check(x, true, c);
                // Each thread adds its progress in blocks of 2^20, so the printed total lags and
                // is only "about" the count, and only thread 0 prints it.
                if ((i & 0xfffff) == 0xfffff) {
                    const uint64_t all = done.fetch_add(0x100000) + 0x100000;
                    if (t == 0) {
                        const double s =
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                        std::lock_guard<std::mutex> lock(printLock);
                        std::printf("%s: about %" PRIu64 " of %" PRIu64 " arguments after %.0f s\n", name, all,
                                    count, s);
                        std::fflush(stdout);
                    }
                }
            }
        });
    }
    for (std::thread& w : workers) w.join();
    Counts total;
    for (const Counts& c : perThread) {
        total.arguments += c.arguments;
        total.byMpfr += c.byMpfr;
        total.mismatches += c.mismatches;
    }
    return total;
}

// slow is the slow path count taken over the phase, which the caller passes as a difference.
void report(const char* name, const Counts& c, uint64_t slow, double seconds) {
    std::printf("%s: %" PRIu64 " evaluations (sin and cos), slow path taken %" PRIu64
                ", decided by MPFR in the check %" PRIu64 ", mismatches %" PRIu64 ", %.0f s\n",
                name, c.arguments, slow, c.byMpfr, c.mismatches, seconds);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // strtoull yields 0 for a non-numeric argument, which makes that phase check nothing.
    const uint64_t angles = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000'000;
    const uint64_t patterns = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100'000'000;
    const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    // hardware_concurrency may return 0, so at least one thread is used.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::printf("checking %" PRIu64 " angles in [0, 2 pi] and %" PRIu64 " bit patterns, seed %" PRIu64
                ", %u threads\n", angles, patterns, seed, threads);

    bool failed = false;
    {
        // exactSineSlowPathCount is read before the phase and subtracted after it, to get the slow
        // paths taken by this phase alone.
        const uint64_t slow = exactSineSlowPathCount();
        const auto start = std::chrono::steady_clock::now();
        const Counts c = run("angles", angles, seed, threads, [](std::mt19937_64& rng) {
            return std::uniform_real_distribution<double>(0.0, TWO_PI)(rng);
        });
        report("angles in [0, 2 pi]", c, exactSineSlowPathCount() - slow,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        failed |= c.mismatches != 0;
    }
    {
        const uint64_t slow = exactSineSlowPathCount();
        const auto start = std::chrono::steady_clock::now();
        // seed + 1 keeps the patterns phase from replaying the angles phase's random stream.
        const Counts c = run("patterns", patterns, seed + 1, threads, [](std::mt19937_64& rng) {
            for (;;) {
                // Random bits become the double directly, and infinities and NaNs are drawn again.
                const double x = std::bit_cast<double>(rng());
                if (std::isfinite(x)) return x;
            }
        });
        report("finite bit patterns", c, exactSineSlowPathCount() - slow,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        failed |= c.mismatches != 0;
    }
    // Frees MPFR's cached constants before exit.
    mpfr_free_cache();
    // The exit status is 1 if either phase found any mismatch.
    return failed ? 1 : 0;
}
