#!/usr/bin/python3
# numpy anchors of the whole-pixel operator benchmark: roll and flipud on 8192 x 8192 float32,
# fliplr on uint16 and on (8192, 8192, 3) uint8, each into an existing array. Prints
# milliseconds per operation.
import time
import numpy as np
n = 8192
f32 = (np.arange(n * n) % 251).astype(np.float32).reshape(n, n)
u16 = (np.arange(n * n) % 251).astype(np.uint16).reshape(n, n)
rgb = (np.arange(n * n * 3) % 251).astype(np.uint8).reshape(n, n, 3)
cases = {
    'roll float32': (lambda o: np.copyto(o, np.roll(f32, (-567, 1234), (0, 1))), f32),
    'flipud float32': (lambda o: np.copyto(o, np.flipud(f32)), f32),
    'fliplr uint16': (lambda o: np.copyto(o, np.fliplr(u16)), u16),
    'fliplr rgb24': (lambda o: np.copyto(o, np.fliplr(rgb)), rgb),
}
for name, (fn, like) in cases.items():
    o = np.empty_like(like)
    fn(o)
    t = time.perf_counter()
    for _ in range(3):
        fn(o)
    print(f"{name}: {(time.perf_counter() - t) / 3 * 1000:.1f} ms")
