#!/usr/bin/env python3
"""Draws the program's icon, dezorir.svg, from real orbits of the standard map.

The motif follows dezorir.xpm: the main island around (theta, J) = (pi, 0) as
three blue invariant curves, the chaotic layer along its separatrix as green
dots, and two red invariant curves that span the angle, all at K = 0.9 with
theta across and J up. The 256 x 256 PNG beside it is rendered from the SVG:

    python3 draw_icon.py > dezorir.svg
    rsvg-convert -w 256 -h 256 dezorir.svg -o dezorir.png
"""
import math

TWO_PI = 2 * math.pi
K = 0.9
LEFT, RIGHT, TOP, BOTTOM = 24.0, 232.0, 24.0, 232.0
POINTS_PER_CURVE = 90


def orbit(j, theta, n):
    points = []
    for _ in range(n):
        j += K * math.sin(theta)
        theta = math.fmod(theta + j, TWO_PI)
        if theta < 0:
            theta += TWO_PI
        points.append((theta, j))
    return points


def to_icon(point):
    theta, j = point
    return (LEFT + (RIGHT - LEFT) * theta / TWO_PI, BOTTOM - (BOTTOM - TOP) * (j + math.pi) / TWO_PI)


def path(points, closed_around=None):
    # An island's curve is ordered by the angle around its centre, a spanning
    # curve by theta; a few dozen points of each are enough at icon size.
    xy = [to_icon(p) for p in points]
    if closed_around:
        cx, cy = closed_around
        xy.sort(key=lambda s: math.atan2(s[1] - cy, s[0] - cx))
    else:
        xy.sort()
    xy = xy[:: max(1, len(xy) // POINTS_PER_CURVE)]
    return "M" + " L".join("%.1f,%.1f" % s for s in xy) + (" Z" if closed_around else "")


def main():
    centre = to_icon((math.pi, 0.0))
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
           '<rect x="8" y="8" width="240" height="240" rx="24" fill="#ffffff" stroke="#1a1a1a" stroke-width="8"/>']
    chaos = orbit(0.0, 0.02, 6000)[::12]
    out.append('<g fill="#008000">' + "".join('<circle cx="%.1f" cy="%.1f" r="1.6"/>' % to_icon(p) for p in chaos) + "</g>")
    out.append('<g fill="none" stroke="#0000ff" stroke-width="5" stroke-linejoin="round">')
    for offset in (0.5, 1.0, 1.45):
        out.append('<path d="%s"/>' % path(orbit(0.0, math.pi + offset, 4000), centre))
    out.append("</g>")
    out.append('<g fill="none" stroke="#ff0000" stroke-width="5" stroke-linejoin="round">')
    for j in (2.05, -2.05):
        out.append('<path d="%s"/>' % path(orbit(j, 0.0, 4000)))
    out.append("</g></svg>")
    print("\n".join(out))


if __name__ == "__main__":
    main()
