#!/usr/bin/python3
"""Writes the painter's 8x8 glyph table from a PSF1 console font (8 pixels wide, 8 rows).

Usage: font8x8_from_psf.py <font.psf[.gz]> <output.inc>

ASCII codes 32 to 126 take the glyph that the font's Unicode table gives for the same code
point; codes 0 to 31 and 127 stay empty. Each glyph row becomes one byte whose bit 0 is the
leftmost pixel (PSF stores the leftmost pixel in bit 7).
"""
import gzip
import sys


def load(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    return data


def main():
    font_path, out_path = sys.argv[1], sys.argv[2]
    data = load(font_path)
    if data[:2] != b"\x36\x04":
        sys.exit("%s: not a PSF1 font" % font_path)
    mode, height = data[2], data[3]
    if height != 8:
        sys.exit("%s: glyphs are %d rows high, 8 needed" % (font_path, height))
    count = 512 if mode & 0x01 else 256
    glyphs = [data[4 + 8 * i: 4 + 8 * (i + 1)] for i in range(count)]
    by_code = {}
    if mode & 0x02:
        pos, index = 4 + 8 * count, 0
        while index < count and pos + 1 < len(data):
            value = data[pos] | (data[pos + 1] << 8)
            pos += 2
            if value == 0xFFFF:
                index += 1
            elif value != 0xFFFE:
                by_code.setdefault(value, index)
    else:
        by_code = {c: c for c in range(min(count, 128))}
    rows = []
    for code in range(128):
        glyph = bytes(8)
        if 32 <= code < 127:
            if code not in by_code:
                sys.exit("%s: no glyph for code %d" % (font_path, code))
            glyph = glyphs[by_code[code]]
        flipped = [int("{:08b}".format(b)[::-1], 2) for b in glyph]
        shown = chr(code) if 32 < code < 127 and chr(code) not in "\\'" else " "
        rows.append("  {%s},  // %3d %s" % (", ".join("0x%02X" % b for b in flipped), code, shown))
    with open(out_path, "w") as f:
        f.write("// Generated at build time by acc/gen/font8x8_from_psf.py from %s.\n"
                % font_path.split("/")[-1])
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
