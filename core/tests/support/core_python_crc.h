#pragma once
// The system checksum written independently in python3, for tests that use python as oracle: a
// right-shifting table over the polynomial value 0x04C11DB7, register started at the inverted
// seed, result inverted. Defines crc(data, seed); append the script's own lines.

namespace tqtest {

inline constexpr const char* kPythonCrcFunction = R"(
import sys
table = []
for i in range(256):
    r = i
    for _ in range(8):
        r = (r >> 1) ^ 0x04C11DB7 if r & 1 else r >> 1
    table.append(r)
def crc(data, seed):
    c = ~seed & 0xFFFFFFFF
    for b in data:
        c = (c >> 8) ^ table[(c ^ b) & 0xFF]
    return ~c & 0xFFFFFFFF
assert crc(b"abc", 0) == 0xFAD63FD4
)";

}  // namespace tqtest
