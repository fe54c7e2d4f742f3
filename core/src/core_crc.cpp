#include "core_crc.h"

#include <array>
#include <cstring>

#include "core_abort.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_crc");

namespace tqcore {
namespace {

constexpr uint32_t kPoly32 = 0x04C11DB7u;

using Table32 = std::array<uint32_t, 256>;
using Tables32 = std::array<Table32, 8>;

constexpr Tables32 MakeTables32() {
  Tables32 t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i;
    for (int k = 0; k < 8; ++k) r = (r & 1u) ? (r >> 1) ^ kPoly32 : (r >> 1);
    t[0][i] = r;
  }
  for (size_t s = 1; s < 8; ++s)
    for (uint32_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFFu];
  return t;
}
constexpr Tables32 kT32 = MakeTables32();
static_assert(kT32[0][1] == 0x06233697u && kT32[0][7] == 0x01EDF73Bu);

template <uint16_t Poly>
constexpr std::array<uint16_t, 256> MakeReflected16() {
  std::array<uint16_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint16_t r = static_cast<uint16_t>(i);
    for (int k = 0; k < 8; ++k) r = (r & 1u) ? static_cast<uint16_t>((r >> 1) ^ Poly) : static_cast<uint16_t>(r >> 1);
    t[i] = r;
  }
  return t;
}
constexpr std::array<uint16_t, 256> MakeCcitt() {
  std::array<uint16_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint16_t r = static_cast<uint16_t>(i << 8);
    for (int k = 0; k < 8; ++k)
      r = (r & 0x8000u) ? static_cast<uint16_t>((r << 1) ^ 0x1021u) : static_cast<uint16_t>(r << 1);
    t[i] = r;
  }
  return t;
}
constexpr auto kArc = MakeReflected16<0xA001>();
constexpr auto kKermit = MakeReflected16<0x8408>();
constexpr auto kCcitt = MakeCcitt();
static_assert(kArc[1] == 0xC0C1 && kKermit[1] == 0x1189 && kCcitt[1] == 0x1021);

inline uint32_t LoadLE32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);  // little-endian hosts only
  return v;
}

}  // namespace

uint32_t CRC32OfData(const void* data, uint64_t size, uint32_t seed) {
  if (size == 0 || data == nullptr) return seed;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  uint32_t r = ~seed;
  while (size >= 8) {
    const uint32_t lo = LoadLE32(p) ^ r;
    const uint32_t hi = LoadLE32(p + 4);
    r = kT32[7][lo & 0xFF] ^ kT32[6][(lo >> 8) & 0xFF] ^ kT32[5][(lo >> 16) & 0xFF] ^ kT32[4][lo >> 24] ^
        kT32[3][hi & 0xFF] ^ kT32[2][(hi >> 8) & 0xFF] ^ kT32[1][(hi >> 16) & 0xFF] ^ kT32[0][hi >> 24];
    p += 8;
    size -= 8;
  }
  while (size--) r = (r >> 8) ^ kT32[0][(r ^ *p++) & 0xFFu];
  return ~r;
}

uint32_t CRC32OfDataWithPoly(uint32_t start, const uint16_t* values, uint64_t count, uint32_t bits, uint32_t poly) {
  uint32_t r = start;
  // A 64-bit index: a count of 2^32 values or more ends instead of running for ever.
  for (uint64_t i = 0; i < count; ++i) {
    uint32_t v = values[i];
    for (uint32_t b = 0; b < bits; ++b) {
      r = ((r ^ v) & 1u) ? (r >> 1) ^ poly : (r >> 1);
      v >>= 1;
    }
  }
  return r;
}

uint16_t CRC16CCITTOnMemArea(const unsigned char* u8bufIn, int i32bufSz) {
  TQ_TRACE_SCOPE("tqcore::CRC16CCITTOnMemArea");
  TQ_BUG_IF(u8bufIn==NULL, "Buffer Pointer is NULL");
  TQ_BUG_IF(i32bufSz<0, "Size is negative");
  uint16_t r = 0xFFFF;
  if (u8bufIn == nullptr) return r;
  for (int i = 0; i < i32bufSz; ++i)
    r = static_cast<uint16_t>((r << 8) ^ kCcitt[((r >> 8) ^ u8bufIn[i]) & 0xFFu]);
  return r;
}

uint16_t CRC16OfDataWithPoly(uint16_t start, const unsigned char* data, uint32_t size, uint16_t poly) {
  uint16_t r = start;
  for (uint32_t i = 0; i < size; ++i) {
    unsigned char b = data[i];
    for (int k = 0; k < 8; ++k) {
      r = (((r >> 8) ^ b) & 0x80u) ? static_cast<uint16_t>((r << 1) ^ poly) : static_cast<uint16_t>(r << 1);
      b = static_cast<unsigned char>(b << 1);
    }
  }
  return r;
}

uint16_t CRC16OfByte(uint16_t running, unsigned char byte) {
  return static_cast<uint16_t>((running >> 8) ^ kArc[(running ^ byte) & 0xFFu]);
}

uint16_t CRCStandardOfByte(uint16_t running, unsigned char byte) {
  return static_cast<uint16_t>((running >> 8) ^ kKermit[(running ^ byte) & 0xFFu]);
}

bool IsZero(const unsigned char* pData, uint64_t size) {
  TQ_TRACE_SCOPE("tqcore::IsZero");
  TQ_BUG_IF(nullptr == pData, "NULL pointer");
  TQ_BUG_IF(0 == size, "0 sized buffer");
  if (pData == nullptr) return false;
  uint64_t i = 0;
  for (; i + 16 <= size; i += 16) {
    uint64_t a, b;
    std::memcpy(&a, pData + i, 8);
    std::memcpy(&b, pData + i + 8, 8);
    if ((a | b) != 0) return false;
  }
  for (; i < size; ++i)
    if (pData[i] != 0) return false;
  return true;
}

}  // namespace tqcore
