#!/usr/bin/python3
"""HSI oracle: the RGB-to-HSI and HSI-to-RGB rules in double precision with Python's math
module (the platform's libm), compared word for word and byte for byte with the library.

Usage: hsi_oracle.py <dir>; dir holds rgb.bin (RGB24 bytes), hsi.bin (the library's words)
and back_<offset>.bin (the library's RGB24 bytes for each offset in offsets.txt).
Prints failures=N.
"""
import math
import os
import struct
import sys

NAN = float("nan")


def div(a, b):
    if b != 0.0:
        return a / b
    if a == 0.0 or math.isnan(a):
        return NAN
    return math.copysign(math.inf, a) * math.copysign(1.0, b)


def acos(x):
    return math.acos(x) if -1.0 <= x <= 1.0 else NAN


def field(v, mask):
    if not (-2147483649.0 < v < 2147483648.0):
        return 0
    return int(v) & mask


def to_hsi(R, G, B):
    R, G, B = float(R), float(G), float(B)
    s = (G + R) + B
    r, g, b = div(R, s), div(G, s), div(B, s)
    num = ((r - b) + (r - g)) * 0.5
    den = math.sqrt((g - b) * (r - b) + (r - g) * (r - g)) if not math.isnan(r) else NAN
    theta = acos(div(num, den))
    H = theta if g >= b else 6.283185307179586 - theta
    hue = field(((H * 180.0) / 3.141592653589793) * 10.0, 0xFFF)
    m = NAN if math.isnan(r) else min(r, g, b)
    sat = field((1.0 - m * 3.0) * 100.0, 0x7F)
    inten = field((s / 765.0) * 255.0, 0xFF)
    return hue | (sat << 12) | (inten << 19)


def from_hsi(word, offset):
    hue, sat, inten = word & 0xFFF, (word >> 12) & 0x7F, (word >> 19) & 0xFF
    H = ((hue / 10.0) * 3.141592653589793) / 180.0
    S = sat / 100.0
    I = (inten + offset) / 255.0
    m = (1.0 - S) * I

    def k(h):
        return (div(math.cos(h) * S, math.cos(1.0471975511965976 - h)) + 1.0) * I

    R = G = B = 0.0
    if H < 2.0943951023931953:
        R = k(H); B = m; G = I * 3.0 - (R + m)
    elif H < 4.1887902047863905:
        G = k(H - 2.0943951023931953); R = m; B = I * 3.0 - (G + m)
    elif H < 6.283185307179586:
        B = k(H - 4.1887902047863905); G = m; R = I * 3.0 - (B + m)
    return bytes(field(v * 255.0, 0xFF) for v in (R, G, B))


def main():
    d = sys.argv[1]
    rgb = open(os.path.join(d, "rgb.bin"), "rb").read()
    words = struct.unpack("<%dI" % (len(rgb) // 3), open(os.path.join(d, "hsi.bin"), "rb").read())
    failures = 0
    for i, w in enumerate(words):
        want = to_hsi(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2])
        if want != w:
            failures += 1
            if failures < 10:
                print("pixel %d %s: word %08x, model %08x" % (i, tuple(rgb[3 * i:3 * i + 3]), w, want))
    for line in open(os.path.join(d, "offsets.txt")):
        offset = float(line)
        back = open(os.path.join(d, "back_%s.bin" % line.strip()), "rb").read()
        for i, w in enumerate(words):
            want = from_hsi(w, offset)
            if want != back[3 * i:3 * i + 3]:
                failures += 1
                if failures < 10:
                    print("offset %s word %08x: %s, model %s" % (line.strip(), w, tuple(back[3 * i:3 * i + 3]), tuple(want)))
    print("failures=%d" % failures)


if __name__ == "__main__":
    main()
