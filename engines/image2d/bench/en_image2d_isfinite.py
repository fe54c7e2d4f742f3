#!/usr/bin/python3
# numpy's isfinite().all() on an N x N float32 image (N = argv[1], default 8192): the anchor of
# the engine's validity check. Prints the best of five runs in milliseconds.
import sys
import time

import numpy as np

n = int(sys.argv[1]) if len(sys.argv) > 1 else 8192
a = (np.bitwise_xor.outer(np.arange(n), np.arange(n)) * 0.5).astype(np.float32)
best = float("inf")
for _ in range(5):
    t = time.perf_counter()
    ok = bool(np.isfinite(a).all())
    best = min(best, time.perf_counter() - t)
print(f"isfinite().all() {n}x{n}: {best * 1e3:.2f} ms (all finite: {ok})")
