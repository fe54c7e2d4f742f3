#!/usr/bin/python3
"""Reference times for the covariance and low-pass benchmarks of tq_orvantis_improc_bench.

Usage: improc_filter_numpy.py
Times numpy A @ A.T on a random 512 x 512 float32 matrix and scipy.ndimage.uniform_filter
(size 13, mode 'constant') on a random 2048 x 2048 float32 image, the sizes the benchmark uses,
and prints the mean time per call.
"""
import time

import numpy as np
import scipy.ndimage


def timed(fn, runs):
    fn()
    start = time.perf_counter()
    for _ in range(runs):
        fn()
    return (time.perf_counter() - start) / runs


def main():
    rng = np.random.default_rng(1)
    a = rng.uniform(-1.0, 1.0, (512, 512)).astype(np.float32)
    image = rng.uniform(-1.0, 1.0, (2048, 2048)).astype(np.float32)
    cov = timed(lambda: (a @ a.T + np.float32(80000)) / np.float32(512 * 512 - 1), 20)
    lpf = timed(lambda: scipy.ndimage.uniform_filter(image, size=13, mode="constant"), 5)
    print("numpy A @ A.T 512x512: %.3f ms" % (cov * 1e3))
    print("scipy uniform_filter 2048x2048 size 13: %.3f ms" % (lpf * 1e3))
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
