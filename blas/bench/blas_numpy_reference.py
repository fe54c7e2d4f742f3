#!/usr/bin/python3
"""numpy timings to set beside tq_orvantis_blas_bench: a 256 x 256 double dot and interp of
10^6 sorted queries over a 1000-point table. Run with Debian's /usr/bin/python3."""
import timeit

import numpy as np

rng = np.random.default_rng(1)
a = rng.uniform(-1, 1, (256, 256))
b = rng.uniform(-1, 1, (256, 256))
x = np.cumsum(rng.uniform(0.5, 1.5, 1000))
y = rng.uniform(-1, 1, 1000)
q = np.sort(rng.uniform(x[0], x[-1], 1000000))

for name, fn in (("dot 256x256", lambda: np.dot(a, b)), ("interp 1e6 queries", lambda: np.interp(q, x, y))):
    runs = timeit.repeat(fn, number=5, repeat=5)
    print(f"{name}: {min(runs) / 5 * 1e3:.3f} ms")
