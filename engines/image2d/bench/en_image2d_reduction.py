#!/usr/bin/python3
# numpy's anchors of the engine's reductions on N x N images (N = argv[1], default 8192):
# REAL32 sum(dtype=float64), CPXF32 abs(c).sum() (a float64 modulus per pixel), GRAY16
# sum(dtype=float64), max + argmax of the REAL32 image, and the means and deviations.
# Best of five runs, milliseconds and GB/s.
import sys
import time

import numpy as np

n = int(sys.argv[1]) if len(sys.argv) > 1 else 8192
x = np.arange(n, dtype=np.float64)
real = ((x[None, :] * 7 + x[:, None] * 13) % 1000).astype(np.float32)
cpx = (real + 1j * real).astype(np.complex64)
gray = real.astype(np.uint16)


def best(fn):
    t_best = float("inf")
    for _ in range(5):
        t = time.perf_counter()
        fn()
        t_best = min(t_best, time.perf_counter() - t)
    return t_best


for name, a, fn in (
    ("REAL32 sum(dtype=float64)", real, lambda: real.sum(dtype=np.float64)),
    ("CPXF32 abs(c.astype(complex128)).sum()", cpx, lambda: np.abs(cpx.astype(np.complex128)).sum()),
    ("GRAY16 sum(dtype=float64)", gray, lambda: gray.sum(dtype=np.float64)),
    ("REAL32 max + argmax", real, lambda: (real.max(), real.argmax())),
    ("REAL32 mean(dtype=float64)", real, lambda: real.mean(dtype=np.float64)),
    ("REAL32 std(dtype=float64)", real, lambda: real.std(dtype=np.float64)),
    ("GRAY16 mean(dtype=float64)", gray, lambda: gray.mean(dtype=np.float64)),
    ("GRAY16 std(dtype=float64)", gray, lambda: gray.std(dtype=np.float64)),
    ("CPXF32 mean of re, im, |c|", cpx, lambda: (cpx.real.mean(dtype=np.float64), cpx.imag.mean(dtype=np.float64),
                                                 np.abs(cpx.astype(np.complex128)).mean())),
):
    t = best(fn)
    print(f"{name} {n}x{n}: {t * 1e3:.2f} ms, {a.nbytes / t / 1e9:.2f} GB/s")

# The mean powers per column and per row: (abs(a)**2).mean(axis), complex widened to complex128.
for name, a, wide in (("REAL32", real, real.astype(np.float64)), ("GRAY16", gray, gray.astype(np.float64)),
                      ("CPXF32", cpx, cpx.astype(np.complex128))):
    for axis, label in ((0, "columns"), (1, "rows")):
        t = best(lambda: (np.abs(wide) ** 2).mean(axis=axis))
        print(f"{name} mean power of {label} {n}x{n}: {t * 1e3:.2f} ms, {a.nbytes / t / 1e9:.2f} GB/s")
