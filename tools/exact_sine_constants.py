#!/usr/bin/env python3
"""Derives the constants of the engine's correctly rounded sine and cosine.

Writes engine/exact_sine_table.h: the table of sin and cos at i/64 in
double-double, pi/2 multiples in triple-double, 2 pi in four parts for the
Cody-Waite reduction, the Taylor coefficients, and the error bounds of the
rounding tests. The bounds come from a term-by-term forward analysis of the
operations in engine/exact_sine.cpp (docs/exact-sine.md explains it); they
are worked out for every table row separately and the largest is taken.

Run from the repository's top folder: python3 tools/exact_sine_constants.py
"""
from fractions import Fraction as F
import math
import sys

import mpmath
from mpmath import mpf

mpmath.mp.prec = 400

U = F(1, 2**53)          # unit roundoff of binary64, round to nearest
STEP = F(1, 64)          # table spacing
ROWS = 404               # i/64 for i = 0 .. 403 covers [0, 2 pi + Z]
Z = F(1, 64)             # half width of the regions around zeros
MEDIUM_LIMIT = 2**20     # largest |x| of the Cody-Waite reduction


def exact(v):
    """The exact rational value of an mpf."""
    sign, man, exp, _ = mpf(v)._mpf_
    value = F(man) * (F(2)**exp if exp >= 0 else F(1, 2**(-exp)))
    return -value if sign else value


def rn(v, bits=53):
    """v (Fraction or mpf) rounded to `bits` significant bits, ties to even."""
    if not isinstance(v, F):
        v = exact(mpf(v))
    if v == 0:
        return F(0)
    sign = -1 if v < 0 else 1
    a = abs(v)
    e = math.floor(math.log2(a.numerator) - math.log2(a.denominator))
    while F(2)**e > a:
        e -= 1
    while F(2)**(e + 1) <= a:
        e += 1
    scale = F(2)**(bits - 1 - e)
    m = a * scale
    n = math.floor(m)
    rest = m - n
    if rest > F(1, 2) or (rest == F(1, 2) and n % 2 == 1):
        n += 1
    return sign * F(n) / scale


def to_mpf(f):
    return mpf(f.numerator) / f.denominator


def hexd(f):
    d = float(f)
    assert F(d) == f, "not a double"
    return d.hex()


def split(v, parts, bits=53):
    """v as a sum of `parts` doubles, each the rounding of what is left."""
    out = []
    rest = exact(v) if not isinstance(v, F) else v
    for b in bits if isinstance(bits, list) else [bits] * parts:
        p = rn(rest, b)
        out.append(p)
        rest -= p
    return out, rest


PI = mpmath.pi
TWO_PI = 2 * PI

# pi/2 multiples (the zeros of sin and cos up to 2 pi) in triple-double.
centres = []
for n in range(5):
    parts, rest = split(n * PI / 2, 3)
    centres.append(parts)
    if n:
        assert abs(to_mpf(rest)) < mpf(2)**-155

# pi/2 in five parts for the Cody-Waite reduction: four of 33 bits, so that
# m * part is exact for m < 2^20, and the rest rounded to 53 bits.
M_MAX = int(MEDIUM_LIMIT / (PI / 2)) + 2
assert M_MAX < 2**20
cw, cw_rest = split(PI / 2, 5, [33, 33, 33, 33, 53])
two_over_pi = rn(2 / PI)

# Table rows.
rows = []
for i in range(ROWS):
    a = mpf(i) / 64
    s, c = mpmath.sin(a), mpmath.cos(a)
    sh = rn(s)
    sl = rn(exact(s) - sh)
    ch = rn(c)
    cl = rn(exact(c) - ch)
    rows.append((sh, sl, ch, cl, exact(s), exact(c)))

# Taylor coefficients rounded to double.
S3, S5, S7, S9 = (rn(F(-1, 6)), rn(F(1, 120)), rn(F(-1, 5040)), rn(F(1, 362880)))
C4, C6, C8 = (rn(F(1, 24)), rn(F(-1, 720)), rn(F(1, 40320)))


def fl(x):
    return float(x)


# ---------------------------------------------------------------------------
# Error analysis. Magnitudes are upper bounds, errors absolute upper bounds;
# every rounding of a value of magnitude at most M adds U * M. The exact
# operations (TwoProd, Fast2Sum, the exact subtractions) add nothing.
def poly_rel_error(coeffs, exact_coeffs, zmax, tail):
    """Relative error bound of Horner's rule c0 + z (c1 + z (c2 ...)) computed
    with rounded coefficients at a rounded z = r^2 (1 + d), |d| <= U, against
    the exact series truncated after exact_coeffs, plus the tail's size."""
    # Work from the innermost coefficient out, keeping (magnitude, error).
    mag = abs(coeffs[-1])
    err = abs(coeffs[-1] - exact_coeffs[-1])
    zerr = zmax * U
    zm = zmax * (1 + U)
    for c, ce in zip(reversed(coeffs[:-1]), reversed(exact_coeffs[:-1])):
        prod_mag = mag * zm * (1 + U)
        prod_err = err * zm + mag * zerr + U * prod_mag
        mag = (abs(c) + prod_mag) * (1 + U)
        err = prod_err + abs(c - ce) + U * mag
    value_min = abs(exact_coeffs[0]) - sum(abs(e) * zmax**(k + 1) for k, e in enumerate(exact_coeffs[1:]))
    return (err + tail) / value_min, mag


def table_bound(A, B, rmax, ymin, low_max):
    """Relative error bound of the table path for one row: A, B exact values
    of the row's function and derivative, rmax the largest |r|, ymin the
    smallest |f| over the part of the cell the path serves, low_max the
    largest |rl| (0 on the direct path)."""
    Ah, Bh = rn(A), rn(B)
    Al, Bl = rn(A - Ah), rn(B - Bh)
    zmax = rmax * rmax
    # Conditions of the two Fast2Sums: hi1 = Ah + p1, hi = hi1 - p2.
    p1max = abs(Bh) * rmax * (1 + U)
    q1max = abs(Ah) * rmax * (1 + U)
    p2max = abs(Ah) * zmax / 2 * (1 + U)**2
    assert abs(Ah) >= p1max, "Fast2Sum(Ah, p1)"
    hi1min = abs(Ah) - p1max
    assert hi1min >= p2max, "Fast2Sum(hi1, -p2)"
    hi1max = (abs(Ah) + p1max) * (1 + U)
    himax = (hi1max + p2max) * (1 + U)
    # sin r - r = r z Ps(z), Ps = S3 + z (S5 + z S7); the tail is r^9/9!.
    ps_rel, ps_mag = poly_rel_error([S3, S5, S7], [F(-1, 6), F(1, 120), F(-1, 5040)], zmax,
                                    zmax**3 / 362880)
    # ts = Bh ((r z) ps): z, r z, (r z) ps and Bh () each round once.
    ts_mag = abs(Bh) * rmax**3 * ps_mag * (1 + U)**4
    ts_err = abs(Bh) * rmax**3 * F(1, 6) * ((1 + U)**4 * (1 + ps_rel) - 1)
    # cos r - 1 + r^2/2 = z^2 Pc(z), Pc = C4 + z (C6 + z C8); the tail is z^5/10!.
    pc_rel, pc_mag = poly_rel_error([C4, C6, C8], [F(1, 24), F(-1, 720), F(1, 40320)], zmax,
                                    zmax**4 / 3628800)
    tc_mag = abs(Ah) * zmax**2 * pc_mag * (1 + U)**4
    tc_err = abs(Ah) * zmax**2 * F(1, 24) * ((1 + U)**4 * (1 + pc_rel) - 1)
    # Left out: the table's own error (at most U times each low part), and
    # Bl and Al times the series beyond the terms the code keeps.
    left_out = (U * abs(Al) + U * abs(Bl) * rmax + abs(Bl) * rmax**3 / 6
                + abs(Al) * zmax**2 / 24)
    # The small terms, each (magnitude, error of its own roundings): e1, p1l,
    # -p2l, -Ah sql, Al, Bl r, -(Al/2) z.
    small = [(U * hi1max, 0), (U * p1max, 0), (U * p2max, 0),
             (abs(Ah) * U * zmax / 2 * (1 + U), U * abs(Ah) * U * zmax / 2 * (1 + U)),
             (abs(Al), 0), (abs(Bl) * rmax * (1 + U), U * abs(Bl) * rmax * (1 + U)),
             (abs(Al) * zmax / 2 * (1 + U)**2, 2 * U * abs(Al) * zmax / 2 * (1 + U)**2)]
    derivative_err = 0
    if low_max:
        # rl d, d = (Bh - q1) - (Bh/2) z approximating f'(a + r) = B cos r - A sin r.
        dmax = (abs(Bh) + q1max + abs(Bh) * zmax / 2 * (1 + U)**2) * (1 + U)**2
        d_err = (abs(Bl) + abs(Al) * rmax + U * q1max + abs(A) * rmax**3 / 6 + abs(B) * zmax**2 / 24
                 + U * (abs(Bh) + q1max) + 2 * U * abs(Bh) * zmax / 2 + U * dmax)
        small.append((low_max * dmax * (1 + U), low_max * d_err + U * low_max * dmax))
        derivative_err = low_max**2  # |f''| rl^2 / 2 at most
    # The sums: the small terms in turn, then tc, ts and e2 (at most U |hi|).
    partial = 0
    sum_err = 0
    own_err = 0
    for k, (m, err) in enumerate(small):
        partial += m
        own_err += err
        if k:
            sum_err += U * partial
    for m in (tc_mag, ts_mag, U * himax):
        partial += m
        sum_err += U * partial
    lo_max = partial * (1 + U)
    total = ts_err + tc_err + left_out + own_err + sum_err + derivative_err
    return total / ymin, lo_max / ymin, himax


def test_constant(rel, lo_rel):
    """The factor of |hi| in the rounding test, covering the bound, |y| up to
    |hi| (1 + 2 lo_rel), the rounding of eps |hi| and of lo +- E."""
    eps = (rel * (1 + 2 * lo_rel) + U * lo_rel * 2) / (1 - 4 * U)
    # Round up to a short constant.
    e = math.floor(math.log2(eps))
    m = math.ceil(eps / F(2)**e * 64)
    return F(m, 64) * F(2)**e


def fsin(x):
    return mpmath.sin(to_mpf(x))


def fcos(x):
    return mpmath.cos(to_mpf(x))


def zero_regions(kind):
    """Centres of the zero regions of sin or cos on [0, 2 pi + Z]."""
    return [0, 2, 4] if kind == 'sin' else [1, 3]


def cell_parts(i, lo_x, hi_x, kind):
    """The parts of cell i within [lo_x, hi_x] outside the zero regions."""
    a = i * STEP
    left, right = max(a - STEP / 2, lo_x), min(a + STEP / 2, hi_x)
    if left > right:
        return []
    pieces = [(left, right)]
    for n in zero_regions(kind):
        c = exact(n * PI / 2)
        # The code tests |x - c| < Z on doubles; widen by a few ulps.
        zl, zr = c - Z * (1 - F(1, 2**40)), c + Z * (1 - F(1, 2**40))
        out = []
        for (l, r) in pieces:
            if r <= zl or l >= zr:
                out.append((l, r))
                continue
            if l < zl:
                out.append((l, zl))
            if r > zr:
                out.append((zr, r))
        pieces = out
    return pieces


def table_eps(kind, hi_x, low_max):
    worst = 0
    worst_lo = 0
    worst_row = None
    for i in range(ROWS):
        pieces = cell_parts(i, F(0), hi_x, kind)
        if not pieces:
            continue
        sh, sl, ch, cl, s, c = rows[i]
        A, B = (s, c) if kind == 'sin' else (c, -s)
        a = i * STEP
        rmax = max(max(abs(l - a), abs(r - a)) for (l, r) in pieces) * (1 + F(1, 2**40))
        f = fsin if kind == 'sin' else fcos
        ymin = min(min(abs(exact(f(l))), abs(exact(f(r)))) for (l, r) in pieces) * (1 - F(1, 2**40))
        rel, lo_rel, _ = table_bound(A, B, rmax, ymin, low_max)
        if rel > worst:
            worst, worst_row = rel, i
        worst_lo = max(worst_lo, lo_rel)
    return worst, worst_lo, worst_row


def zero_eps(tmax, tl_rel_max):
    """Relative error bound of the zero path: sin t = t + t z Ps(z) + tl (1 - z/2)
    with |t| <= tmax, |tl| <= tl_rel_max |t|."""
    zmax = tmax * tmax
    ps_rel, ps_mag = poly_rel_error([S3, S5, S7, S9],
                                    [F(-1, 6), F(1, 120), F(-1, 5040), F(1, 362880)], zmax,
                                    zmax**4 / 39916800)
    # c = (t z) ps: z, t z and the product round once each.
    c_rel = (1 + U)**3 * (1 + ps_rel) - 1
    c_err = tmax**3 / 6 * c_rel
    c_mag = tmax**3 * ps_mag * (1 + U)**3
    tl_max = tl_rel_max * tmax
    # lo = e + tl (1 - z/2): the product tl z/2, the difference, the sum.
    lo_mag = U * (tmax + c_mag) + tl_max * (1 + zmax)
    err = c_err + tl_max * (zmax**2 / 24 + 3 * U) + 2 * U * lo_mag + tl_max**2
    ymin_rel = 1 - zmax / 6
    return err / tmax / ymin_rel, lo_mag / tmax / ymin_rel


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else 'engine/exact_sine_table.h'
    direct_top = 2 * exact(PI) + Z
    reduced_top = exact(PI) / 4 * (1 + F(1, 2**40))  # |t| after the reduction by pi/2
    results = {}
    for kind in ('sin', 'cos'):
        results[(kind, 'direct')] = table_eps(kind, direct_top, 0)
        # After the reduction |rl| <= ulp(r)/2 <= U * 2^-7.
        results[(kind, 'reduced')] = table_eps(kind, reduced_top, U * F(1, 128))
    for key, v in results.items():
        print(f"table {key}: 2^{math.log2(v[0]):.2f}, lo/y up to 2^{math.log2(v[1]):.2f}, worst row {v[2]}")

    # Zero path: the renormalised tl is at most U |t|; regions end at Z(1 + 2^-40).
    zrel, zlo = zero_eps(Z * (1 + F(1, 2**40)), U)
    print(f"zero path: 2^{math.log2(zrel):.2f}, lo/y up to 2^{math.log2(zlo):.2f}")

    # The doubles closest to multiples of pi/2 on the reduced range: the
    # reduction must be accurate relative to the smallest t there.
    rmin = None
    argmin = None
    hp = PI / 2
    for n in range(4, M_MAX + 1):
        v = exact(n * hp)
        x = rn(v)
        if x > MEDIUM_LIMIT:
            break
        d = abs(x - v)
        if rmin is None or d < rmin:
            rmin, argmin = d, (n, x)
    print(f"closest double to a multiple of pi/2 in [2 pi, 2^20]: m = {argmin[0]}, x = {hexd(argmin[1])},"
          f" |x - m pi/2| = 2^{math.log2(rmin):.2f}")
    # Reduction error: the TwoSum errors e_k are at most U |s_k|, with
    # |s_k| <= |t| + m (part k+1 + ...); the low sum rounds four times; m times
    # what the five parts leave out.
    tails = [sum(abs(c) for c in cw[j:]) + abs(cw_rest) for j in range(2, 5)]
    e_sum = lambda t: U * (4 * t + M_MAX * (tails[0] + tails[1] + tails[2]))
    red_abs = lambda t: 4 * U * e_sum(t) * (1 + U)**4 + M_MAX * abs(cw_rest)
    red_rel_zero = red_abs(rmin) / rmin
    print(f"reduction: 2^{math.log2(red_abs(rmin)):.2f} at the closest case, relative 2^{math.log2(red_rel_zero):.2f}")
    reduced_zero_rel = (zrel + red_rel_zero) * (1 + red_rel_zero)
    table_rel = max(v[0] for v in results.values())
    table_lo = max(v[1] for v in results.values())
    # On the reduced table path |y| >= sin Z.
    table_rel += red_abs(F(1)) / (Z / 2)
    print(f"reduced zero path: 2^{math.log2(reduced_zero_rel):.2f}")

    eps_table = test_constant(table_rel, table_lo)
    eps_zero = test_constant(zrel, zlo)
    eps_reduced_zero = test_constant(reduced_zero_rel, zlo)
    print(f"test constants: table {hexd(eps_table)}, zero {hexd(eps_zero)}, reduced zero {hexd(eps_reduced_zero)}")

    L = []
    L.append("// Generated by tools/exact_sine_constants.py from its derivation; do not edit.")
    L.append("// docs/exact-sine.md explains every constant and bound.")
    L.append("#pragma once")
    L.append("")
    L.append("namespace exact_sine_detail {")
    L.append("")
    L.append("// sin and cos of i/64 for i = 0 .. ROWS - 1, each as a double (HI) plus the")
    L.append("// double nearest to the rest (LO).")
    L.append(f"inline constexpr int ROWS = {ROWS};")
    for name, col in (("SIN_HI", 0), ("SIN_LO", 1), ("COS_HI", 2), ("COS_LO", 3)):
        L.append(f"alignas(64) inline constexpr double {name}[ROWS] = {{")
        for k in range(0, ROWS, 3):
            L.append("    " + " ".join(hexd(r[col]) + "," for r in rows[k:k + 3]))
        L.append("};")
    L.append("")
    L.append("// n pi/2 for n = 0 .. 4, each as three doubles (hi + mid + lo).")
    L.append("inline constexpr double HALF_PI_MULTIPLES[5][3] = {")
    for parts in centres:
        L.append("    {" + ", ".join(hexd(p) for p in parts) + "},")
    L.append("};")
    L.append("")
    L.append("// pi/2 as the sum of five parts within 2^" f"{math.log2(abs(cw_rest)):.1f}"
             "; the first four have 33 significant")
    L.append("// bits, so that m times each is exact for m < 2^20.")
    L.append("inline constexpr double HALF_PI_PARTS[5] = {" + ", ".join(hexd(p) for p in cw) + "};")
    L.append(f"inline constexpr double TWO_OVER_PI = {hexd(two_over_pi)};")
    L.append("")
    L.append("// Taylor coefficients rounded to double: sin r = r + r^3 (S3 + r^2 (S5 + ...)),")
    L.append("// cos r = 1 - r^2/2 + r^4 (C4 + r^2 (C6 + r^2 C8)).")
    for name, v in (("S3", S3), ("S5", S5), ("S7", S7), ("S9", S9), ("C4", C4), ("C6", C6), ("C8", C8)):
        L.append(f"inline constexpr double {name} = {hexd(v)};")
    L.append("")
    L.append("// Factors of |hi| in the rounding tests: the proven relative error bound of")
    L.append(f"// each path (table 2^{math.log2(table_rel):.2f}, zero 2^{math.log2(zrel):.2f}, "
             f"reduced zero 2^{math.log2(reduced_zero_rel):.2f}) with the")
    L.append("// test's own roundings.")
    L.append(f"inline constexpr double TABLE_EPS = {hexd(eps_table)};")
    L.append(f"inline constexpr double ZERO_EPS = {hexd(eps_zero)};")
    L.append(f"inline constexpr double REDUCED_ZERO_EPS = {hexd(eps_reduced_zero)};")
    L.append("")
    L.append("}  // namespace exact_sine_detail")
    with open(out_path, 'w') as f:
        f.write("\n".join(L) + "\n")
    print("wrote", out_path)


if __name__ == '__main__':
    main()
