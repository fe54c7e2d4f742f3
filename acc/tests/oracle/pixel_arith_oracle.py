#!/usr/bin/python3
"""Independent oracle of the saturating per-pixel arithmetic on integer records.

The rules are written as stated (tests in exact Python integers, first test that holds
decides) and compared with what the probe program computes for random pairs, edge values
included. Usage: pixel_arith_oracle.py <probe> <pairs per record> [seed]. Exit 0 when every
result agrees."""
import random
import struct
import subprocess
import sys

# record: component upper bounds M (signed kinds use -M as lower bound) and whether signed
RECORDS = {
    "gray8": ([255], False),
    "gray16": ([65535], False),
    "rgb16": ([31, 31, 63], False),
    "rgb24": ([255] * 3, False),
    "bgr24": ([255] * 3, False),
    "rgba": ([255] * 4, False),
    "abgr": ([255] * 4, False),
    "cpxi16": ([32767] * 2, True),
    "cpxu16": ([65535] * 2, False),
    "cpxi32": ([2147483647] * 2, True),
    "cpxu32": ([4294967295] * 2, False),
}


def tdiv(a, b):
    """Integer quotient truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def wrap(v, M, signed):
    """Reduction to the component width."""
    if signed:
        span = 2 * (M + 1)
        return (v + M + 1) % span - (M + 1)
    return v % (M + 1)


def diff(a, b, M, signed):
    if not signed:
        return 0 if a < b else a - b
    if a < 0 and b > 0 and a + M < b:
        return -M
    if a > 0 and b < 0 and a - M > b:
        return M
    if a == 0 and b < -M:          # 0 - (-32768): M instead of a wrapped value
        return M
    return wrap(a - b, M, signed)


def add(a, b, M, signed):
    if not signed:
        return M if a != 0 and b != 0 and M - a < b else a + b
    if a > 0 and b > 0 and M - a < b:
        return M
    if a < 0 and b < 0 and a + M < -b:
        return -M
    return wrap(a + b, M, signed)


def mul(a, b, M, signed):
    if a == 0 or b == 0:
        return a * b
    if not signed:
        return M if b > tdiv(M, a) else a * b
    if a > 0 and b > 0 and b > tdiv(M, a):
        return M
    if a < 0 and b < 0 and b < tdiv(M, a):
        return M
    if a > 0 and b < 0 and b < tdiv(-M, a):
        return -M
    if a < 0 and b > 0 and b > tdiv(-M, a):
        return -M
    return a * b


def lower(M, signed):
    return -(M + 1) if signed else 0


def draw(rng, M, signed):
    lo = lower(M, signed)
    edges = [0, M, lo, 1, M - 1] + ([-M, -1, -32768] if signed else [])
    edges = [e for e in edges if lo <= e <= M]
    r = rng.random()
    if r < 0.2:
        return rng.choice(edges)
    if r < 0.4:
        # small magnitudes, where products stay in range
        return max(lo, min(M, rng.randint(-300, 300) if signed else rng.randint(0, 300)))
    return rng.randint(lo, M)


def expected(ms, signed, complex_, a, b):
    d = [diff(x, y, M, signed) for x, y, M in zip(a, b, ms)]
    s = [add(x, y, M, signed) for x, y, M in zip(a, b, ms)]
    m = [mul(x, y, M, signed) for x, y, M in zip(a, b, ms)]
    if complex_:
        M = ms[0]
        rr, ii = mul(a[0], b[0], M, signed), mul(a[1], b[1], M, signed)
        ir, ri = mul(a[1], b[0], M, signed), mul(b[1], a[0], M, signed)
        c = [diff(rr, ii, M, signed), add(ir, ri, M, signed)]
    else:
        c = m
    return d + s + m + c


def main():
    probe, pairs = sys.argv[1], int(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20261217
    failures = 0
    for name, (ms, signed) in RECORDS.items():
        rng = random.Random(f"{seed}-{name}")
        n = len(ms)
        data = []
        for _ in range(pairs):
            data.append(([draw(rng, M, signed) for M in ms], [draw(rng, M, signed) for M in ms]))
        blob = struct.pack("<q", pairs) + b"".join(struct.pack(f"<{2 * n}q", *(a + b)) for a, b in data)
        run = subprocess.run([probe, name], input=blob, capture_output=True, check=False)
        if run.returncode != 0:
            print(f"{name}: probe exit {run.returncode}: {run.stderr.decode(errors='replace')}")
            failures += 1
            continue
        got = struct.unpack(f"<{pairs * 4 * n}q", run.stdout)
        complex_ = name.startswith("cpx")
        for k, (a, b) in enumerate(data):
            want = expected(ms, signed, complex_, a, b)
            have = list(got[k * 4 * n:(k + 1) * 4 * n])
            if want != have:
                failures += 1
                if failures <= 20:
                    print(f"{name} a={a} b={b}: want {want} have {have}")
    print(f"records={len(RECORDS)} pairs={pairs} failures={failures}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
