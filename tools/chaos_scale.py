#!/usr/bin/env python3
"""Writes engine/chaos_scale_table.h: the chaos map's 256 colours, from dark
(regular) to bright (chaotic), with CIELAB lightness L* rising linearly.

The hue turns from violet through red and orange to a pale yellow and the
chroma swells in the middle, so that neighbouring values stay apart while the
lightness alone carries the order. Each colour is the CIELAB point converted to
sRGB (D65) and brought into gamut by lowering its chroma at the same lightness
and hue, then rounded to bytes. Run it from the repository's root."""
import math

N = 256
L0, L1 = 6.0, 97.0


def lab_to_srgb(L, a, b):
    fy = (L + 16) / 116
    fx = fy + a / 500
    fz = fy - b / 200
    d = 6 / 29

    def finv(t):
        return t ** 3 if t > d else 3 * d * d * (t - 4 / 29)

    X, Y, Z = 0.95047 * finv(fx), 1.0 * finv(fy), 1.08883 * finv(fz)
    r = 3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z
    g = -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z
    bl = 0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z
    return r, g, bl


def encode(c):
    return 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055


def colour(i):
    t = i / (N - 1)
    L = L0 + (L1 - L0) * t
    hue = math.radians(300 + 150 * t)  # violet, red, orange, yellow
    chroma = 55 * math.sin(math.pi * min(1.0, t * 0.92)) + 10
    for _ in range(200):
        rgb = lab_to_srgb(L, chroma * math.cos(hue), chroma * math.sin(hue))
        if all(-1e-9 <= c <= 1 + 1e-9 for c in rgb):
            break
        chroma *= 0.97
    return tuple(max(0, min(255, round(255 * encode(min(1.0, max(0.0, c)))))) for c in rgb)


def main():
    rows = [colour(i) for i in range(N)]
    with open("engine/chaos_scale_table.h", "w") as out:
        out.write("// Written by tools/chaos_scale.py: the chaos map's colour scale, 0xRRGGBB,\n")
        out.write("// CIELAB lightness from %g to %g in equal steps. Do not edit.\n" % (L0, L1))
        out.write("#pragma once\n\n#include <cstdint>\n\n")
        out.write("inline constexpr uint32_t CHAOS_SCALE[%d] = {\n" % N)
        for k in range(0, N, 8):
            out.write("    " + ", ".join("0x%02X%02X%02X" % c for c in rows[k:k + 8]) + ",\n")
        out.write("};\n")


if __name__ == "__main__":
    main()
