#!/usr/bin/python3
# Checks circular-shift index tables against numpy.roll. The file holds records of signed
# 64-bit little-endian numbers: w, h, shift x, shift y, then w x-table entries and h y-table
# entries. Prints "failures=N" and exits 0 when N is 0.
import sys

import numpy as np

data = np.fromfile(sys.argv[1], dtype="<i8")
pos = 0
cases = 0
failures = 0
while pos < data.size:
    w, h, sx, sy = (int(v) for v in data[pos:pos + 4])
    pos += 4
    x = data[pos:pos + w]
    pos += w
    y = data[pos:pos + h]
    pos += h
    cases += 1
    if not np.array_equal(x, np.roll(np.arange(w, dtype=np.int64), sx)):
        failures += 1
        print(f"x table differs: w={w} shift={sx}")
    if not np.array_equal(y, np.roll(np.arange(h, dtype=np.int64), sy)):
        failures += 1
        print(f"y table differs: h={h} shift={sy}")
print(f"cases={cases}")
print(f"failures={failures}")
sys.exit(0 if failures == 0 else 1)
