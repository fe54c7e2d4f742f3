#!/usr/bin/python3
"""Independent oracles of the convex decomposition, the raster's line rule and the shape
scanlines, checked against the probe program.

Usage: shape_oracle.py <probe> decompose|line|scanlines <cases> [seed]. Exit 0 when all agree.
- decompose: random star-shaped polygons; the pieces of a numpy float32 port of the split
  (with its termination rule) must equal the probe's vertex for vertex.
- line: random segments; the points of the eight-connected line rule, in order.
- scanlines: random convex polygons; every pixel strictly inside is covered by a span and
  no covered pixel lies more than one pixel outside the polygon.
"""
import math
import random
import subprocess
import sys

import numpy as np

F = np.float32
EPS = F(0.0001)
FMAX = F(np.finfo(np.float32).max)


def area(a, b, c):
    return (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])


def is_left(a, b, c):
    return area(a, b, c) > 0


def is_left_on(a, b, c):
    return area(a, b, c) >= 0


def is_right(a, b, c):
    return area(a, b, c) < 0


def is_right_on(a, b, c):
    return area(a, b, c) <= 0


def sq_dist(a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    return dy * dy + dx * dx


def line_intersection(p1, p2, q1, q2):
    a1 = p2[1] - p1[1]
    b1 = p1[0] - p2[0]
    c1 = a1 * p1[0] + b1 * p1[1]
    a2 = q2[1] - q1[1]
    b2 = q1[0] - q2[0]
    c2 = a2 * q1[0] + b2 * q1[1]
    det = a1 * b2 - a2 * b1
    if abs(det) <= EPS:
        return None
    return ((b2 * c1 - b1 * c2) / det, (a1 * c2 - a2 * c1) / det)


def segment_intersection(p1, p2, q1, q2):
    a = q2[1] - q1[1]
    b = p2[0] - p1[0]
    c = q2[0] - q1[0]
    d = p2[1] - p1[1]
    denom = b * a - d * c
    if -EPS <= denom <= EPS:
        return False
    e = p1[1] - q1[1]
    f = p1[0] - q1[0]
    inv = F(1) / denom
    ua = (e * c - f * a) * inv
    if not (0 <= ua <= 1):
        return False
    ub = (e * b - f * d) * inv
    if not (0 <= ub <= 1):
        return False
    return not (ua == 0 and ub == 0)


def split(p, pieces):
    n = len(p)
    if n == 0:
        return
    v = lambda k: p[k % n]
    reflex = lambda k: is_right(v(k - 1), v(k), v(k + 1))

    def copy_range(i, j):
        while j < i:
            j += n
        return [v(k) for k in range(i, j + 1)]

    def can_see(i, j):
        def blocked(a, b):
            if reflex(a):
                return is_left_on(v(a), v(a - 1), v(b)) and is_right_on(v(a), v(a + 1), v(b))
            return is_right_on(v(a), v(a + 1), v(b)) or is_left_on(v(a), v(a - 1), v(b))
        if blocked(i, j) or blocked(j, i):
            return False
        jm = j % n
        for k in range(n):
            k1 = (k + 1) % n
            if k in (i, jm) or k1 in (i, jm):
                continue
            if segment_intersection(v(i), v(j), v(k), v(k + 1)):
                return False
        return True

    i = next((k for k in range(n) if reflex(k)), n)
    if i == n:
        if n <= 8:
            pieces.append(p)
            return
        lower, upper = copy_range(0, n // 2), copy_range(n // 2, 0)
    else:
        lower_dist = upper_dist = FMAX
        lower_index = upper_index = 0
        lower_point = upper_point = None
        for k in range(n):
            if is_left(v(i - 1), v(i), v(k)) and is_right_on(v(i - 1), v(i), v(k - 1)):
                q = line_intersection(v(i - 1), v(i), v(k), v(k - 1))
                if q is not None and is_right(v(i + 1), v(i), q):
                    d = sq_dist(v(i), q)
                    if d < lower_dist:
                        lower_dist, lower_point, lower_index = d, q, k
            if is_left(v(i + 1), v(i), v(k + 1)) and is_right_on(v(i + 1), v(i), v(k)):
                q = line_intersection(v(i + 1), v(i), v(k), v(k + 1))
                if q is not None and is_left(v(i - 1), v(i), q):
                    d = sq_dist(v(i), q)
                    if d < upper_dist:
                        upper_dist, upper_point, upper_index = d, q, k
        if lower_point is not None and upper_point is not None and lower_index == (upper_index + 1) % n:
            s = ((lower_point[0] + upper_point[0]) / F(2), (lower_point[1] + upper_point[1]) / F(2))
            lower = copy_range(i, upper_index) + [s]
            upper = copy_range(lower_index, i) + [s]
        else:
            while upper_index < lower_index:
                upper_index += n
            best, best_index = 0.0, lower_index
            for k in range(lower_index, upper_index + 1):
                if not can_see(i, k):
                    continue
                d = sq_dist(v(i), v(k))
                base = 1.0
                if reflex(k):
                    base = 3.0 if (is_right_on(v(k - 1), v(k), v(i)) and is_left_on(v(k + 1), v(k), v(i))) else 2.0
                score = base + float(F(1) / (d + F(1)))
                if score > best:
                    best, best_index = score, k
            lower, upper = copy_range(i, best_index), copy_range(best_index, i)
    if len(lower) >= n or len(upper) >= n:
        pieces.append(p)
        return
    split(lower, pieces)
    split(upper, pieces)


def to_pixel(v):
    return 0 if not v > 0 else int(math.floor(float(v)))


def single_point_square(outline):
    (x, y), h = outline[0], 129 // 2
    x0, y0 = max(0, x - h), max(0, y - h)
    return [(x0, y + h), (x + h, y + h), (x + h, y0), (x0, y0), (x0, y + h)]


def shape_outline(outline):
    if len(outline) == 1 or (len(outline) == 2 and outline[0] == outline[1]):
        return single_point_square(outline)
    return list(outline)


def decompose(outline):
    ring = shape_outline(outline)
    if ring[-1] != ring[0]:
        ring.append(ring[0])
    poly = [(F(x), F(y)) for x, y in ring]
    s = F(0)
    for k in range(len(poly) - 1):
        s = s + (poly[k + 1][0] - poly[k][0]) * (poly[k + 1][1] + poly[k][1])
    if s >= 0 or len(poly) < 2:
        poly.reverse()
    pieces = []
    split(poly, pieces)
    return [shape_outline([(to_pixel(x), to_pixel(y)) for x, y in piece]) for piece in pieces]


def star(rng):
    n = rng.randint(3, 64)
    cx, cy = rng.randint(300, 700), rng.randint(300, 700)
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(n))
    out = []
    for a in angles:
        r = rng.uniform(5, 290)
        out.append((int(cx + r * math.cos(a)), int(cy + r * math.sin(a))))
    return out


def line_points(x0, y0, x1, y1):
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
    err = dx + dy
    out = []
    while True:
        out.append((x0, y0))
        e2 = 2 * err
        if e2 >= dy:
            if x0 == x1:
                break
            err += dy
            x0 += sx
        if e2 <= dx:
            if y0 == y1:
                break
            err += dx
            y0 += sy
    return out


def hull(points):
    pts = sorted(set(points))
    if len(pts) < 3:
        return pts
    def half(seq):
        h = []
        for p in seq:
            while len(h) >= 2 and (h[-1][0] - h[-2][0]) * (p[1] - h[-2][1]) - (h[-1][1] - h[-2][1]) * (p[0] - h[-2][0]) <= 0:
                h.pop()
            h.append(p)
        return h
    lower, upper = half(pts), half(reversed(pts))
    return lower[:-1] + upper[:-1]


def inside_strict(poly, px, py):
    """Integer points strictly inside a convex counter-clockwise polygon (numpy arrays)."""
    ok = np.ones(px.shape, dtype=bool)
    n = len(poly)
    for k in range(n):
        (ax, ay), (bx, by) = poly[k], poly[(k + 1) % n]
        ok &= (bx - ax) * (py - ay) - (by - ay) * (px - ax) > 0
    return ok


def distance_to_outline(poly, x, y):
    """Distance of every point (numpy arrays) to the polygon's outline."""
    n = len(poly)
    best = np.full(x.shape, np.inf)
    for k in range(n):
        (ax, ay), (bx, by) = poly[k], poly[(k + 1) % n]
        vx, vy = bx - ax, by - ay
        ll = vx * vx + vy * vy
        t = np.zeros(x.shape) if ll == 0 else np.clip(((x - ax) * vx + (y - ay) * vy) / ll, 0.0, 1.0)
        best = np.minimum(best, np.hypot(x - (ax + t * vx), y - (ay + t * vy)))
    return best


def run(probe, mode, lines):
    done = subprocess.run([probe, mode], input="\n".join(lines) + "\n", capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise SystemExit(f"probe exit {done.returncode}: {done.stderr}")
    return done.stdout.split("\n")[: len(lines)]


def main():
    probe, mode, cases = sys.argv[1], sys.argv[2], int(sys.argv[3])
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 20261217)
    failures = 0
    if mode == "decompose":
        polys = [star(rng) for _ in range(cases)]
        got = run(probe, mode, [f"{len(p)} " + " ".join(f"{x} {y}" for x, y in p) for p in polys])
        for p, line in zip(polys, got):
            want = "".join("".join(f"{x} {y} " for x, y in piece) + "| " for piece in decompose(p))
            if want != line:
                failures += 1
                if failures <= 5:
                    print(f"polygon {p}:\n want {want}\n have {line}")
    elif mode == "line":
        segs = [tuple(rng.randint(-300, 300) for _ in range(4)) for _ in range(cases)]
        got = run(probe, mode, [" ".join(map(str, s)) for s in segs])
        for s, line in zip(segs, got):
            want = "".join(f"{x} {y} " for x, y in line_points(*s))
            if want != line:
                failures += 1
                if failures <= 5:
                    print(f"segment {s}: want {want} have {line}")
    elif mode == "scanlines":
        polys = []
        while len(polys) < cases:
            h = hull([(rng.randint(0, 120), rng.randint(0, 120)) for _ in range(rng.randint(3, 24))])
            if len(h) >= 3:
                polys.append(h)
        got = run(probe, mode, [f"{len(p)} " + " ".join(f"{x} {y}" for x, y in p) for p in polys])
        for p, line in zip(polys, got):
            nums = list(map(int, line.split()))
            covered = set()
            for k in range(0, len(nums), 3):
                row, first, last = nums[k:k + 3]
                covered.update((x, row) for x in range(first, last + 1))
            xs, ys = np.meshgrid(np.arange(0, 121), np.arange(0, 121))
            inside = inside_strict(p, xs, ys)
            missing = [(int(x), int(y)) for x, y in zip(xs[inside], ys[inside]) if (int(x), int(y)) not in covered]
            cov = np.array(sorted(covered), dtype=float).reshape(-1, 2)
            outside = ~inside_strict(p, cov[:, 0], cov[:, 1])
            far_mask = outside & (distance_to_outline(p, cov[:, 0], cov[:, 1]) > 1.0)
            far = [tuple(map(int, c)) for c in cov[far_mask]]
            if missing or far:
                failures += 1
                if failures <= 5:
                    print(f"polygon {p}: missing {missing[:5]} far {far[:5]}")
    print(f"mode={mode} cases={cases} failures={failures}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
