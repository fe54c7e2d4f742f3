#!/usr/bin/python3
# numpy anchors of the pixel arithmetic benchmark: add, multiply with clipping and subtract on
# 8192 x 8192 float32 and uint16 arrays (argument: side). Prints milliseconds per operation.
import sys, time
import numpy as np
n = int(sys.argv[1]) if len(sys.argv) > 1 else 8192
for dt in (np.float32, np.uint16):
    a = (np.arange(n * n) % 1000).astype(dt).reshape(n, n)
    b = ((np.arange(n * n) + 7) % 1000).astype(dt).reshape(n, n)
    o = np.empty_like(a)
    top = np.finfo(dt).max if dt == np.float32 else np.iinfo(dt).max
    cases = {
        'add': lambda: np.add(a, b, out=o) if dt == np.float32 else np.minimum(a.astype(np.uint32) + b, top, out=o, casting='unsafe'),
        'multiply': lambda: np.clip(np.multiply(a, dt(3), dtype=np.float64 if dt == np.float32 else np.uint32), -top if dt == np.float32 else 0, top, out=o, casting='unsafe'),
        'subtract': lambda: np.subtract(a, b, out=o) if dt == np.float32 else np.maximum(a.astype(np.int32) - b, 0, out=o, casting='unsafe'),
    }
    for name, fn in cases.items():
        fn()
        t = time.perf_counter()
        for _ in range(3):
            fn()
        print(f"{np.dtype(dt).name} {name}: {(time.perf_counter() - t) / 3 * 1000:.1f} ms")
