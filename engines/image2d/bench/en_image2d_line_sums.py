# numpy's column and row sums over the images of en_image2d_line_sums_bench.cpp, in bytes per second.
import os, time
import numpy as np

n = int(os.environ.get("TQ_EN_IMAGE2D_BENCH_SIDE", "8192"))
y, x = np.mgrid[0:n, 0:n].astype(np.int64)
images = {
    "REAL32": ((x * 3 + y * 11) % 977).astype(np.float32),
    "GRAY16": ((x * 3 + y * 11) % 977).astype(np.uint16),
    "CPXF32": (((x * 3 + y * 11) % 977) + 1j * ((x * 3 + y * 11 + 1) % 977)).astype(np.complex64),
}
for name, a in images.items():
    for axis in (0, 1):
        best = float("inf")
        for _ in range(3):
            t = time.perf_counter()
            if a.dtype == np.complex64:
                np.abs(a).sum(axis=axis, dtype=np.float64), a.real.sum(axis=axis, dtype=np.float64), a.imag.sum(axis=axis, dtype=np.float64)
            else:
                a.sum(axis=axis, dtype=np.float64)
            best = min(best, time.perf_counter() - t)
        print(f"numpy sum(axis={axis}) {name}: {a.nbytes / best / 1e9:.2f} GB/s")
