#!/usr/bin/python3
"""numpy timings to set beside tq_orvantis_en_blas_bench: a 256 x 256 double product and
inverse, the SVD and the least-squares solve at 64 x 64 and 256 x 256. Run with Debian's
/usr/bin/python3."""
import timeit

import numpy as np

rng = np.random.default_rng(1)
a = rng.uniform(-1, 1, (256, 256))
b = rng.uniform(-1, 1, (256, 256))
w = a + 4.0 * np.eye(256)

cases = [("dot 256x256", lambda: np.dot(a, b)), ("inv 256x256", lambda: np.linalg.inv(w))]
for side in (64, 256):
    s = rng.uniform(-1, 1, (side, side)) + 4.0 * np.eye(side)
    c = rng.uniform(-1, 1, side)
    cases.append((f"svd {side}x{side}", lambda s=s: np.linalg.svd(s)))
    cases.append((f"lstsq {side}x{side}", lambda s=s, c=c: np.linalg.lstsq(s, c, rcond=None)))

for name, fn in cases:
    runs = timeit.repeat(fn, number=5, repeat=5)
    print(f"{name}: {min(runs) / 5 * 1e3:.3f} ms")
