// The bare vector loop on every core, for the benchmarks: apart from the
// step itself, so that only programs that run it need the platform's threads.
#include <algorithm>
#include <thread>
#include <vector>

#include "engine/lanes/step_block.h"
#include "engine/vector_state.h"
#include "platform/doscalls.h"

namespace {

// One thread's share of stepBlocksOnAllCores.
struct BareBlock {
    double k;
    size_t orbits;
    int rounds;
    unsigned index;
    double sum = 0.0;
};

void stepBareBlock(void* argument) {
    BareBlock& block = *static_cast<BareBlock*>(argument);
    cleanVectorState();
    // Starts spread over the chaotic layers at K near 1, different per thread.
    std::vector<double> j(block.orbits), theta(block.orbits);
    for (size_t i = 0; i < block.orbits; ++i) {
        j[i] = 0.1 + 0.01 * static_cast<double>(block.index * block.orbits + i);
        theta[i] = 0.1 + 0.003 * static_cast<double>(i);
    }
    stepOrbitBlockBare(block.k, block.orbits, block.rounds, j.data(), theta.data());
    for (double v : j) block.sum += v;
}

}  // namespace

double stepBlocksOnAllCores(double k, unsigned threads, size_t orbitsPerThread, int rounds) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<BareBlock> blocks;
    for (unsigned t = 0; t < threads; ++t) blocks.push_back({k, orbitsPerThread, rounds, t});
    std::vector<TID> tids;
    for (unsigned t = 1; t < threads; ++t) {
        TID tid = 0;
        if (DosCreateThread(&tid, stepBareBlock, &blocks[t], CREATE_READY, 256 * 1024) == NO_ERROR)
            tids.push_back(tid);
        else
            stepBareBlock(&blocks[t]);
    }
    stepBareBlock(&blocks[0]);
    for (TID& tid : tids) DosWaitThread(&tid, DCWW_WAIT);
    double total = 0.0;
    for (const BareBlock& b : blocks) total += b.sum;
    return total;
}
