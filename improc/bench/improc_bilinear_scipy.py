#!/usr/bin/python3
"""Times scipy.ndimage.map_coordinates (order 1) on the bilinear benchmark's image and points.

Usage: improc_bilinear_scipy.py <tq_orvantis_improc_bench>
The benchmark binary writes its 4096 x 4096 REAL32 image and its 10^6 points (x, y) into a
temporary folder ("--dump=<folder>"); this script reads them and prints the mean time per call.
"""
import sys
import tempfile
import subprocess
import time

import numpy as np
import scipy.ndimage


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([sys.argv[1], "--dump=" + folder], check=True)
        image = np.fromfile(folder + "/image.f32", dtype=np.float32).reshape(4096, 4096).astype(np.float64)
        points = np.fromfile(folder + "/points.f64").reshape(-1, 2)
    coords = [points[:, 1], points[:, 0]]
    scipy.ndimage.map_coordinates(image, coords, order=1)
    runs = 5
    start = time.perf_counter()
    for _ in range(runs):
        scipy.ndimage.map_coordinates(image, coords, order=1)
    elapsed = (time.perf_counter() - start) / runs
    print("scipy map_coordinates(order=1): %.1f ms for %d points" % (elapsed * 1000.0, len(points)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
