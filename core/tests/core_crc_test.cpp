#include <zlib.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core_crc.h"
#include "tq_test.h"

namespace {

std::vector<uint16_t> AsValues(const std::string& bytes) {
  return std::vector<uint16_t>(reinterpret_cast<const unsigned char*>(bytes.data()),
                               reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size());
}

const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST(Crc32OfData, KnownValues) {
  struct Case {
    std::string data;
    uint32_t seed;
    uint32_t expected;
  } cases[] = {
      {"abc", 0, 0xFAD63FD4u},
      {"123456789", 0, 0xFC4F2BE9u},
      {"abc", 0xFFFFFFFFu, 0xFCE58C51u},
      {"", 0, 0u},
      {"", 0x12345678u, 0x12345678u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, tqcore::CRC32OfData(c.data.data(), c.data.size(), c.seed)) << c.data;
}

// The 8-byte steps give the bit-wise definition's value for every length and alignment.
TEST(Crc32OfData, SlicedStepsMatchTheBitwiseDefinition) {
  std::mt19937 rng(7);
  std::string data(80, '\0');
  for (auto& ch : data) ch = static_cast<char>(rng());
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t n = 0; n + offset <= data.size(); ++n) {
      const std::string block = data.substr(offset, n);
      const std::vector<uint16_t> values = AsValues(block);
      for (uint32_t seed : {0u, 0x2F45A0E7u}) {
        const uint32_t bitwise = ~tqcore::CRC32OfDataWithPoly(~seed, values.data(), values.size(), 8, 0x04C11DB7u);
        ASSERT_EQ(bitwise, tqcore::CRC32OfData(block.data(), block.size(), seed)) << offset << "/" << n;
      }
    }
  }
}

// With the reflected common polynomial the bit-wise form is zip's CRC-32 (zlib as oracle).
TEST(Crc32OfDataWithPoly, CommonPolynomialAgreesWithZlib) {
  const std::vector<uint16_t> abc = AsValues("abc");
  EXPECT_EQ(0xCADBBE3Du, tqcore::CRC32OfDataWithPoly(0xFFFFFFFFu, abc.data(), 3, 8, 0xEDB88320u));
  std::mt19937 rng(11);
  for (size_t n : {1u, 7u, 64u, 1000u}) {
    std::string data(n, '\0');
    for (auto& ch : data) ch = static_cast<char>(rng());
    const std::vector<uint16_t> values = AsValues(data);
    EXPECT_EQ(crc32(0L, U(data), static_cast<uInt>(n)),
              ~tqcore::CRC32OfDataWithPoly(0xFFFFFFFFu, values.data(), n, 8, 0xEDB88320u));
  }
  // Bits above 16 feed zero bits: 24 bits of a value equal its 16 bits followed by one zero byte.
  const uint16_t v[] = {0x1234};
  const uint16_t v0[] = {0x34, 0x12, 0x00};
  EXPECT_EQ(tqcore::CRC32OfDataWithPoly(0, v0, 3, 8, 0xEDB88320u), tqcore::CRC32OfDataWithPoly(0, v, 1, 24, 0xEDB88320u));
}

TEST(Crc16, KnownValues) {
  const std::string digits = "123456789";
  EXPECT_EQ(0x29B1, tqcore::CRC16CCITTOnMemArea(U(digits), 9));
  EXPECT_EQ(0x514A, tqcore::CRC16CCITTOnMemArea(U(std::string("abc")), 3));
  EXPECT_EQ(0xFFFF, tqcore::CRC16CCITTOnMemArea(U(digits), 0));
  EXPECT_EQ(0x29B1, tqcore::CRC16OfDataWithPoly(0xFFFF, U(digits), 9, 0x1021));
  EXPECT_EQ(0x31C3, tqcore::CRC16OfDataWithPoly(0, U(digits), 9, 0x1021));
  uint16_t arc = 0, kermit = 0;
  for (char ch : digits) {
    arc = tqcore::CRC16OfByte(arc, static_cast<unsigned char>(ch));
    kermit = tqcore::CRCStandardOfByte(kermit, static_cast<unsigned char>(ch));
  }
  EXPECT_EQ(0xBB3D, arc);
  EXPECT_EQ(0x2189, kermit);
}

// python3's binascii.crc_hqx is CRC-16/CCITT with a given start value.
TEST(Crc16, CcittAgreesWithPythonCrcHqx) {
  std::vector<std::string> inputs = {"123456789", "abc", "a", std::string(1000, 'z')};
  std::mt19937 rng(3);
  std::string random(777, '\0');
  for (auto& ch : random) ch = static_cast<char>(rng());
  inputs.push_back(random);
  std::string hexArgs;
  std::vector<std::string> argv = {"/usr/bin/python3", "-c",
                                   "import binascii,sys\n"
                                   "for h in sys.argv[1:]:\n"
                                   "  d=bytes.fromhex(h)\n"
                                   "  print(binascii.crc_hqx(d,0xffff), binascii.crc_hqx(d,0))\n"};
  for (const auto& in : inputs) {
    std::string hex;
    char two[3];
    for (unsigned char ch : in) {
      std::snprintf(two, sizeof(two), "%02x", ch);
      hex += two;
    }
    argv.push_back(hex);
  }
  const tqtest::SProcessResult r = tqtest::RunProcess(argv);
  ASSERT_EQ(0, r.exitCode) << r.err;
  std::istringstream lines(r.out);
  for (const auto& in : inputs) {
    unsigned ccitt = 0, fromZero = 0;
    ASSERT_TRUE(lines >> ccitt >> fromZero);
    EXPECT_EQ(ccitt, tqcore::CRC16CCITTOnMemArea(U(in), static_cast<int>(in.size())));
    EXPECT_EQ(fromZero, tqcore::CRC16OfDataWithPoly(0, U(in), static_cast<uint32_t>(in.size()), 0x1021));
  }
}

TEST(Crc16, ArgumentChecks) {
  const std::string digits = "123456789";
  EXPECT_REPORT_COND(tqcore::CRC16CCITTOnMemArea(nullptr, 3), "Buffer Pointer is NULL", "u8bufIn==NULL");
  EXPECT_REPORT_COND(tqcore::CRC16CCITTOnMemArea(U(digits), -1), "Size is negative", "i32bufSz<0");
}

TEST(IsZero, BlocksAndTails) {
  std::vector<unsigned char> data(40, 0);
  for (size_t n = 1; n <= data.size(); ++n) {
    EXPECT_TRUE(tqcore::IsZero(data.data(), n)) << n;
    for (size_t at = 0; at < n; at += 5) {
      data[at] = 1;
      EXPECT_FALSE(tqcore::IsZero(data.data(), n)) << n << "/" << at;
      data[at] = 0;
    }
  }
  data[16] = 1;
  EXPECT_FALSE(tqcore::IsZero(data.data(), 17));
  EXPECT_REPORT_COND(tqcore::IsZero(nullptr, 4), "NULL pointer", "nullptr == pData");
  EXPECT_REPORT_COND(tqcore::IsZero(data.data(), 0), "0 sized buffer", "0 == size");
}

}  // namespace
