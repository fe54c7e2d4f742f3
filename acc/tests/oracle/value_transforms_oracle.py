#!/usr/bin/python3
"""Value-transform oracle: a numpy float32/float64 model of the power, magnitude and
decibel-to-power images in the order of operations the library documents, compared bit for
bit with the library's outputs.

Usage: value_transforms_oracle.py <dir> <type>...; dir holds <type>.in (raw input pixels)
and <type>.<op>.out for op in pow32, pow64, abs32, abs64 (and db32 for REAL32).
Prints failures=N.
"""
import math
import os
import sys

import numpy as np

W = {"r": np.float32(0.2126), "g": np.float32(0.7152), "b": np.float32(0.0722)}


def int_to_f32(n):
    """The float32 nearest to the integer n (ties to even), from its exact value."""
    f = np.float32(float(n))
    best = None
    for c in (np.nextafter(f, np.float32(-np.inf)), f, np.nextafter(f, np.float32(np.inf))):
        if not np.isfinite(c):
            continue
        err = abs(int(c) - n)
        key = (err, int(np.array(c).view(np.uint32)) & 1)
        if best is None or key < best[0]:
            best = (key, c)
    return np.float32(best[1])


def colour(R, G, B, fr, fg, fb):
    with np.errstate(all="ignore"):
        g = (np.float32(G) / np.float32(fg)) * W["g"]
        r = (np.float32(R) / np.float32(fr)) * W["r"]
        b = (np.float32(B) / np.float32(fb)) * W["b"]
        p32 = np.float32(np.float32(g * g + r * r) + b * b)
        g64 = (float(G) / float(fg)) * float(W["g"])
        r64 = (float(R) / float(fr)) * float(W["r"])
        b64 = (float(B) / float(fb)) * float(W["b"])
        p64 = (g64 * g64 + r64 * r64) + b64 * b64
    return p32, p64


def models(kind, data):
    """Lists of (pow32, pow64) per pixel."""
    out = []
    if kind == "RGB24":
        px = np.frombuffer(data, np.uint8).reshape(-1, 3)
        for R, G, B in px:
            out.append(colour(int(R), int(G), int(B), 255, 255, 255))
    elif kind == "RGB16":
        for w in np.frombuffer(data, np.uint16):
            w = int(w)
            out.append(colour(w & 31, (w >> 5) & 31, w >> 10, 31, 31, 63))
    elif kind == "REAL32":
        with np.errstate(all="ignore"):
            for v in np.frombuffer(data, np.float32):
                p = np.float32(v * v)
                out.append((p, float(p)))
    elif kind == "CPXF32":
        with np.errstate(all="ignore"):
            for re, im in np.frombuffer(data, np.float32).reshape(-1, 2):
                p = np.float32(np.float32(re * re) + np.float32(im * im))
                out.append((p, float(p)))
    else:
        dtype = {"CPXI16": np.int16, "CPXU32": np.uint32}[kind]
        for re, im in np.frombuffer(data, dtype).reshape(-1, 2):
            n = int(re) * int(re) + int(im) * int(im)
            out.append((int_to_f32(n), float(n)))
    return out


def db32(data):
    res = []
    for v in np.frombuffer(data, np.float32):
        try:
            p = math.pow(10.0, float(v) / 10.0)
        except OverflowError:
            p = math.inf
        with np.errstate(all="ignore"):
            res.append(np.float32(p))
    return res


def main():
    d, kinds = sys.argv[1], sys.argv[2:]
    failures = 0
    for kind in kinds:
        data = open(os.path.join(d, kind + ".in"), "rb").read()
        pw = models(kind, data)
        with np.errstate(all="ignore"):
            want = {
                "pow32": np.array([p for p, _ in pw], np.float32),
                "pow64": np.array([q for _, q in pw], np.float64),
                "abs32": np.sqrt(np.array([p for p, _ in pw], np.float32)),
                "abs64": np.sqrt(np.array([q for _, q in pw], np.float64)),
            }
        if kind == "REAL32":
            want["db32"] = np.array(db32(data), np.float32)
        for op, w in want.items():
            got = np.frombuffer(open(os.path.join(d, "%s.%s.out" % (kind, op)), "rb").read(), w.dtype)
            bits = "u%d" % w.itemsize
            if len(got) != len(w):
                print("%s %s: %d pixels, model %d" % (kind, op, len(got), len(w)))
                failures += 1
                continue
            bad = np.nonzero(got.view(bits) != w.view(bits))[0]
            for i in bad[:5]:
                print("%s %s pixel %d: got %r, model %r" % (kind, op, i, got[i], w[i]))
            failures += len(bad)
            print("%s %s: %d pixels checked" % (kind, op, len(w)))
    print("failures=%d" % failures)


if __name__ == "__main__":
    main()
