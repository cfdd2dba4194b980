#include "engine/periodic_orbits.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/exact_sine.h"
#include "engine/orbit.h"

OrbitPoint stepStandardMapInverse(OrbitPoint point, double k) {
    const double theta = wrapAction(point.theta - point.j);
    return {point.j - k * exactSin(theta), theta};
}

namespace {

constexpr double PI = TWO_PI / 2.0;

// One symmetric orbit type. On the lift the orbit is theta_n = 2 pi p n / q +
// shift + u_n with u periodic in n, and the symmetry is u_{centre - n} = -u_n:
// the orbit is its own image under the reversor whose fixed line it crosses
// at n = centre / 2. The deviations u stay of order one however long the
// period, which keeps every angle accurate to a few ulps.
struct HalfOrbit {
    int64_t p = 0;
    int64_t q = 1;
    int64_t centre = 0;
    double shift = 0.0;

    // Twice n minus the centre, folded by periodicity and the symmetry into
    // [0, q]; the points at 0 and q (on a symmetry line) have u = 0, the
    // others are unknowns numbered from 0.
    struct Slot {
        int64_t index;  // -1 where u is zero by symmetry
        double sign;
    };
    Slot slot(int64_t n) const {
        int64_t t = ((2 * n - centre) % (2 * q) + 2 * q) % (2 * q);
        if (t > q) t -= 2 * q;
        double sign = 1.0;
        if (t < 0) {
            t = -t;
            sign = -1.0;
        }
        if (t == 0 || t == q) return {-1, 0.0};
        return {(t - (centre % 2 == 1 ? 1 : 2)) / 2, sign};
    }
    int64_t unknowns() const {
        const int64_t first = centre % 2 == 1 ? 1 : 2;
        return first >= q ? 0 : (q - 1 - first) / 2 + 1;
    }
    // The n of unknown i.
    int64_t step(int64_t i) const { return ((centre % 2 == 1 ? 1 : 2) + 2 * i + centre) / 2; }
    double u(const std::vector<double>& v, int64_t n) const {
        const Slot s = slot(n);
        return s.index < 0 ? 0.0 : s.sign * v[static_cast<size_t>(s.index)];
    }
    // The rigid rotation's angle at step n plus the shift, from the exact
    // residue of p n modulo q.
    double phase(int64_t n) const {
        const int64_t r = ((p * n) % q + q) % q;
        return TWO_PI * static_cast<double>(r) / static_cast<double>(q) + shift;
    }
};

// Solves the tridiagonal system (sub, diag, super) x = b in place in b by
// Gaussian elimination with partial pivoting: the system of a minimax orbit is
// indefinite, and elimination without pivoting would meet small pivots.
bool solveTridiagonal(std::vector<double>& sub, std::vector<double>& diag, std::vector<double>& super,
                      std::vector<double>& b) {
    const size_t n = diag.size();
    if (n == 0) return true;
    std::vector<double> fill(n, 0.0);  // the second superdiagonal pivoting creates
    for (size_t i = 0; i + 1 < n; ++i) {
        if (std::fabs(diag[i]) >= std::fabs(sub[i])) {
            if (diag[i] == 0.0) return false;
            const double fact = sub[i] / diag[i];
            diag[i + 1] -= fact * super[i];
            b[i + 1] -= fact * b[i];
        } else {
            const double fact = diag[i] / sub[i];
            diag[i] = sub[i];
            const double temp = diag[i + 1];
            diag[i + 1] = super[i] - fact * temp;
            if (i + 2 < n) {
                fill[i] = super[i + 1];
                super[i + 1] = -fact * fill[i];
            }
            super[i] = temp;
            std::swap(b[i], b[i + 1]);
            b[i + 1] -= fact * b[i];
        }
    }
    if (diag[n - 1] == 0.0) return false;
    b[n - 1] /= diag[n - 1];
    if (n >= 2) b[n - 2] = (b[n - 2] - super[n - 2] * b[n - 1]) / diag[n - 2];
    for (size_t i = n >= 2 ? n - 2 : 0; i-- > 0;) b[i] = (b[i] - super[i] * b[i + 1] - fill[i] * b[i + 2]) / diag[i];
    return std::all_of(b.begin(), b.end(), [](double x) { return std::isfinite(x); });
}

// Newton on the one-step equations u_{n+1} - 2 u_n + u_{n-1} = K sin theta_n of
// the half orbit (the map with J eliminated). Gives false when it does not
// converge from u.
bool refineHalfOrbit(const HalfOrbit& h, double k, std::vector<double>& u) {
    const size_t n = u.size();
    std::vector<double> sub(n), diag(n), super(n), rhs(n);
    double previous = INFINITY, earlier = INFINITY;
    for (int iteration = 0; iteration < 40; ++iteration) {
        double residual = 0.0;
        std::fill(sub.begin(), sub.end(), 0.0);
        std::fill(super.begin(), super.end(), 0.0);
        for (size_t i = 0; i < n; ++i) {
            const int64_t step = h.step(static_cast<int64_t>(i));
            const double theta = h.phase(step) + u[i];
            rhs[i] = -(h.u(u, step + 1) - 2.0 * u[i] + h.u(u, step - 1) - k * exactSin(theta));
            residual = std::max(residual, std::fabs(rhs[i]));
            diag[i] = -2.0 - k * exactCos(theta);
            for (const int64_t neighbour : {step - 1, step + 1}) {
                const HalfOrbit::Slot s = h.slot(neighbour);
                if (s.index < 0) continue;
                const size_t column = static_cast<size_t>(s.index);
                if (column == i)
                    diag[i] += s.sign;
                else if (column + 1 == i)
                    sub[i - 1] += s.sign;
                else
                    super[i] += s.sign;
            }
        }
        // Every step's equation holds to its rounding. Near a resonance the
        // system is so ill-conditioned that the corrections alone would not
        // show it: they stall far above rounding along a nearly free direction.
        if (previous < 1e-6 && previous > 0.25 * earlier && residual <= 1e-14 * (1.0 + std::fabs(k))) return true;
        if (!solveTridiagonal(sub, diag, super, rhs)) return false;
        double largest = 0.0;
        for (size_t i = 0; i < n; ++i) {
            u[i] += rhs[i];
            largest = std::max(largest, std::fabs(rhs[i]));
        }
        if (!std::isfinite(largest) || largest > 2.0) return false;
        // Done when the correction reaches rounding level, or stops shrinking
        // once small: for a long orbit the solve's own rounding error sets the
        // floor, some 1e-12 per thousand steps.
        if (largest < 1e-14 || (largest < 1e-8 && largest > 0.25 * previous)) return true;
        earlier = previous;
        previous = largest;
    }
    return false;
}

// Follows the orbit from K = 0, where it is the rigid rotation, to k, halving
// the step in K wherever Newton fails or the orbit moves too far in one step
// (where it might jump to another orbit of the same type).
bool continueHalfOrbit(const HalfOrbit& h, double k, std::vector<double>& u, std::string& reason) {
    u.assign(static_cast<size_t>(h.unknowns()), 0.0);
    double reached = 0.0;
    double stride = k;
    while (reached != k) {
        const double next = std::fabs(k - reached) <= std::fabs(stride) ? k : reached + stride;
        std::vector<double> trial = u;
        bool ok = refineHalfOrbit(h, next, trial);
        for (size_t i = 0; ok && i < u.size(); ++i) ok = std::fabs(trial[i] - u[i]) <= 0.5;
        if (ok) {
            u = std::move(trial);
            reached = next;
            stride *= 2.0;
        } else {
            stride /= 2.0;
            if (std::fabs(stride) < 1e-9 * std::max(1.0, std::fabs(k))) {
                reason = "Newton's method lost the orbit near K = " + std::to_string(reached);
                return false;
            }
        }
    }
    return true;
}

PeriodicOrbit orbitFromHalf(const HalfOrbit& h, double k, const std::vector<double>& u) {
    PeriodicOrbit orbit;
    const double omega = TWO_PI * static_cast<double>(h.p) / static_cast<double>(h.q);
    orbit.points.resize(static_cast<size_t>(h.q));
    for (int64_t n = 0; n < h.q; ++n) {
        const double un = h.u(u, n);
        orbit.points[static_cast<size_t>(n)] = {omega + (un - h.u(u, n - 1)), wrapAction(h.phase(n) + un)};
    }
    double sum = 0.0;
    for (const OrbitPoint& point : orbit.points) sum += point.j;
    orbit.meanJOverTwoPi = sum / static_cast<double>(h.q) / TWO_PI;
    measurePeriodicOrbit(orbit, k);
    return orbit;
}

}  // namespace

void measurePeriodicOrbit(PeriodicOrbit& orbit, double k) {
    // The product of the one-step Jacobians, rescaled by powers of two so
    // that the long hyperbolic orbits do not overflow; `scale` counts them.
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0;
    int64_t scale = 0;
    for (const OrbitPoint& point : orbit.points) {
        const double kc = k * exactCos(point.theta);
        const double na = a + kc * c, nb = b + kc * d;
        const double nc = a + (1.0 + kc) * c, nd = b + (1.0 + kc) * d;
        a = na, b = nb, c = nc, d = nd;
        if (std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)}) > 0x1p500) {
            a = std::ldexp(a, -500), b = std::ldexp(b, -500), c = std::ldexp(c, -500), d = std::ldexp(d, -500);
            ++scale;
        }
    }
    const double trace = a + d;
    if (scale == 0)
        orbit.residue = (2.0 - trace) / 4.0;
    else
        orbit.residue = scale > 3 ? -std::copysign(INFINITY, trace) : std::ldexp(-trace / 4.0, 500 * static_cast<int>(scale));
    orbit.stable = orbit.residue > 0.0 && orbit.residue < 1.0;
    orbit.hyperbolic = orbit.residue < 0.0 || orbit.residue > 1.0;
    if (!orbit.hyperbolic) return;
    // The larger eigenvalue, without cancellation; the determinant is one
    // before rescaling. The stable direction is the unstable one of the
    // inverse matrix [[d, -b], [-c, a]], which has the same eigenvalues.
    const double det = scale == 0 ? 1.0 : 0.0;
    const double lambda = (trace + std::copysign(std::sqrt(std::max(0.0, trace * trace - 4.0 * det)), trace)) / 2.0;
    auto unit = [](double x1, double y1, double x2, double y2) {
        const double n1 = std::hypot(x1, y1), n2 = std::hypot(x2, y2);
        return n1 >= n2 ? OrbitPoint{x1 / n1, y1 / n1} : OrbitPoint{x2 / n2, y2 / n2};
    };
    orbit.unstableDirection = unit(b, lambda - a, lambda - d, c);
    orbit.stableDirection = unit(-b, lambda - d, lambda - a, -c);
}

PeriodicOrbitSearch findPeriodicOrbits(double k, int64_t p, int64_t q) {
    PeriodicOrbitSearch search;
    if (q < 1 || q > PERIODIC_MAX_Q || p < 0 || p > q) {
        search.reason = "The rotation number must be p/q with q from 1 to " + std::to_string(PERIODIC_MAX_Q) +
                        " and p from 0 to q.";
        return search;
    }
    if (const int64_t g = std::gcd(p, q); g != 1) {
        search.reason = std::to_string(p) + "/" + std::to_string(q) + " is not in lowest terms: its orbits are those of " +
                        std::to_string(p / g) + "/" + std::to_string(q / g) + ".";
        return search;
    }
    if (!std::isfinite(k)) {
        search.reason = "K is not a finite number.";
        return search;
    }
    // The two symmetric families: one crosses theta = 0 at n = 0; the other
    // crosses theta = pi (q odd) or, for q even (p then odd), the line
    // theta = J / 2 of the second reversor between n = 0 and n = 1.
    const HalfOrbit halves[2] = {
        {p, q, 0, 0.0},
        q % 2 == 1 ? HalfOrbit{p, q, 0, PI} : HalfOrbit{p, q, 1, -PI * static_cast<double>(p) / static_cast<double>(q)},
    };
    for (int i = 0; i < 2; ++i) {
        std::vector<double> u;
        if (!continueHalfOrbit(halves[i], k, u, search.reason)) return search;
        search.orbits[i] = orbitFromHalf(halves[i], k, u);
    }
    if (search.orbits[1].residue > search.orbits[0].residue) std::swap(search.orbits[0], search.orbits[1]);
    search.found = true;
    return search;
}
