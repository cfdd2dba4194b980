#include "engine/orbit_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/exact_sine.h"

namespace {

// A sum of many doubles of one size, with the rounding error of each addition
// carried along (Neumaier), so that a mean over a billion points keeps the
// digits a double can hold.
struct CompensatedSum {
    double sum = 0.0;
    double carry = 0.0;
    void add(double x) {
        const double t = sum + x;
        carry += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
    }
    double value() const { return sum + carry; }
};

constexpr uint64_t PROGRESS_EVERY = 1u << 22;
constexpr int CHECKPOINTS = 4;

template <MapSine Sine>
bool run(OrbitPoint start, double k, uint64_t iterates, OrbitNumbers* n, bool (*progress)(void*, uint64_t),
         void* context) {
    double j = start.j, theta = start.theta;
    // The tangent vector in (J, theta); its growth is summed as logarithms.
    double dj = 1.0, dtheta = 0.0;
    double logGrowth = 0.0;
    CompensatedSum sumJ;
    // The sums at the checkpoints of the second half, for the settled digits.
    double checkSum[CHECKPOINTS] = {};
    uint64_t checkAt[CHECKPOINTS];
    for (int c = 0; c < CHECKPOINTS; ++c) checkAt[c] = iterates / 2 + iterates * c / (2 * CHECKPOINTS);
    int nextCheck = 0;
    double jMin = j, jMax = j;
    for (uint64_t i = 0; i < iterates; ++i) {
        while (nextCheck < CHECKPOINTS && i == checkAt[nextCheck]) checkSum[nextCheck++] = sumJ.value();
        sumJ.add(j);
        jMin = std::min(jMin, j);
        jMax = std::max(jMax, j);
        // The Jacobian of (J, theta) -> (J + K sin theta, theta + J + K sin theta).
        const double c = k * exactCos(theta);
        const double nj = dj + c * dtheta;
        const double ntheta = dj + (1.0 + c) * dtheta;
        const double norm = std::hypot(nj, ntheta);
        logGrowth += std::log(norm);
        dj = nj / norm;
        dtheta = ntheta / norm;
        const OrbitPoint next = stepStandardMapWith<Sine>({j, theta}, k);
        j = next.j;
        theta = next.theta;
        if (progress && (i + 1) % PROGRESS_EVERY == 0 && !progress(context, i + 1)) return false;
    }
    const double mean = sumJ.value() / static_cast<double>(iterates);
    n->rotation = mean / TWO_PI;
    // The largest change of the mean over the second half.
    double change = 0.0;
    for (int c = 0; c < CHECKPOINTS; ++c)
        if (checkAt[c] > 0)
            change = std::max(change, std::fabs(n->rotation - checkSum[c] / static_cast<double>(checkAt[c]) / TWO_PI));
    n->rotationChange = change;
    n->lyapunov = logGrowth / static_cast<double>(iterates);
    n->end = {j, theta};
    n->jMin = jMin;
    n->jMax = jMax;
    return true;
}

// The decimals that no longer change: a mean that still moves like 1 / N is
// off by about as much as it moved over the second half of the run, so that
// change, with a margin, bounds the error.
int settledDecimals(double whole, double change, uint64_t iterates) {
    if (iterates < 2 || !std::isfinite(whole) || !std::isfinite(change)) return -1;
    // The digits a double of this size holds.
    const double magnitude = std::fabs(whole);
    const int integerDigits = magnitude >= 1.0 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 0;
    const int most = std::max(0, ORBIT_MAX_DECIMALS - integerDigits);
    if (change == 0.0) return most;
    // The value shown is within half a unit of the last decimal of the mean,
    // the mean within 2 * change of the limit: both within one unit.
    const int decimals = static_cast<int>(std::floor(-std::log10(4.0 * change)));
    return std::min(decimals, most) < 0 ? -1 : std::min(decimals, most);
}

std::string number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string exact(double value) { return number("%.17g", value); }

}  // namespace

double orbitChaosThreshold(uint64_t iterates) {
    const double n = static_cast<double>(std::max<uint64_t>(iterates, 2));
    return std::max(ORBIT_CHAOS_THRESHOLD, ORBIT_CHAOS_SCALE * std::log(n) / n);
}

bool computeOrbitNumbers(OrbitPoint start, double k, uint64_t iterates, MapSine sine, OrbitNumbers* numbers,
                         bool (*progress)(void*, uint64_t), void* context) {
    OrbitNumbers n;
    n.start = start;
    n.k = k;
    n.iterates = std::max<uint64_t>(iterates, 1);
    const bool done = sine == MapSine::System ? run<MapSine::System>(start, k, n.iterates, &n, progress, context)
                                              : run<MapSine::Exact>(start, k, n.iterates, &n, progress, context);
    if (!done) return false;
    n.rotationDecimals = settledDecimals(n.rotation, n.rotationChange, n.iterates);
    n.chaosThreshold = orbitChaosThreshold(n.iterates);
    n.chaotic = n.lyapunov > n.chaosThreshold;
    *numbers = n;
    return true;
}

std::string rotationText(const OrbitNumbers& n) {
    if (n.rotationDecimals < 0) return "~" + number("%.6f", n.rotation);
    char format[16];
    std::snprintf(format, sizeof format, "%%.%df", n.rotationDecimals);
    return number(format, n.rotation);
}

std::string orbitNumbersJson(const OrbitNumbers& n) {
    return "{\"k\":" + exact(n.k) + ",\"start\":[" + exact(n.start.j) + "," + exact(n.start.theta) +
           "],\"iterates\":" + std::to_string(n.iterates) + ",\"end\":[" + exact(n.end.j) + "," +
           exact(n.end.theta) + "],\"rotation_number\":" + exact(n.rotation) + ",\"rotation_settled\":\"" +
           rotationText(n) + "\",\"rotation_decimals\":" + std::to_string(n.rotationDecimals) +
           ",\"lyapunov\":" + exact(n.lyapunov) + ",\"j_min\":" + exact(n.jMin) + ",\"j_max\":" + exact(n.jMax) +
           ",\"chaos_threshold\":" + exact(n.chaosThreshold) + ",\"regime\":\"" +
           (n.chaotic ? "chaotic" : "regular") + "\"}";
}

std::string orbitNumbersTable(const OrbitNumbers& n) {
    return "K                " + exact(n.k) + "\n" +
           "start            " + exact(n.start.j) + ", " + exact(n.start.theta) + "\n" +
           "iterates         " + std::to_string(n.iterates) + "\n" +
           "end point        " + exact(n.end.j) + ", " + exact(n.end.theta) + "\n" +
           "rotation number  " + rotationText(n) + " (mean " + exact(n.rotation) + ")\n" +
           "Lyapunov exp.    " + number("%.6g", n.lyapunov) + " per iterate\n" +
           "J range          " + exact(n.jMin) + " to " + exact(n.jMax) + "\n" +
           "regime           " + (n.chaotic ? "chaotic" : "regular") + " (exponent " +
           (n.chaotic ? "above " : "at most ") + number("%.3g", n.chaosThreshold) + ")\n";
}
