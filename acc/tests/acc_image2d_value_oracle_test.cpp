// The value transforms against a numpy model of their order of operations, bit for bit, on
// pseudo-random images of colour, real and complex types.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "acc_image2d_bytes.h"
#include "acc_image2d_support.h"
#include "acc_image2d_utility.h"

namespace {

using tqacc::CImage2D;
using tqacc::CImage2DUtility;
using tqacctest::Bytes;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ReadAll;
using tqacctest::WriteAll;

constexpr uint32_t kW = 61, kH = 37;

uint32_t Next(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state;
}

// Pseudo-random pixels of type; REAL32 values spread over a wide range with a few specials.
Bytes RandomPixels(tqacc::PixelType type, uint32_t seed) {
  const uint64_t n = uint64_t(kW) * kH;
  Bytes bytes(n * tqacc::PixelSize(type, 1));
  uint32_t state = seed;
  if (type == tqacc::REAL32 || type == tqacc::CPXF32) {
    const uint64_t count = bytes.size() / 4;
    const float specials[] = {0.0f, -0.0f, 1e20f, -3.4e38f, 1e-45f, 385.5f, -460.0f, 0.1f};
    for (uint64_t i = 0; i < count; ++i) {
      const uint32_t r = Next(state);
      float v = (float(r >> 8) / 16777216.0f - 0.5f) * 1000.0f;
      if (i % 97 == 3) v = specials[(i / 97) % 8];
      if (i % 11 == 5) v *= float(1u << (r % 24));
      std::memcpy(&bytes[i * 4], &v, 4);
    }
  } else {
    for (uint8_t& b : bytes) b = uint8_t(Next(state) >> 24);
    // Extreme parts of the integer complex types.
    std::memset(bytes.data(), 0xFF, tqacc::PixelSize(type, 1));
  }
  return bytes;
}

void Save(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(Image2DValueOracle, PowerMagnitudeAndDecibelsMatchTheNumpyModel) {
  if (!std::ifstream("/usr/bin/python3").good()) GTEST_SKIP() << "python3 missing";
  const std::string dir = tqtest::TempDir();
  struct Op {
    const char* name;
    tqcore::CExpected<bool> (*transform)(CImage2D&, const CImage2D&);
    tqacc::PixelType out;
  };
  const Op ops[] = {{"pow32", CImage2DUtility::ImgToPowerF32, tqacc::REAL32},
                    {"pow64", CImage2DUtility::ImgToPowerF64, tqacc::REAL64},
                    {"abs32", CImage2DUtility::ImgToAbs32, tqacc::REAL32},
                    {"abs64", CImage2DUtility::ImgToAbs64, tqacc::REAL64},
                    {"db32", CImage2DUtility::DbImgToPowerF32, tqacc::REAL32}};
  std::vector<std::string> argv{"/usr/bin/python3", std::string(TQ_SOURCE_DIR) + "/acc/tests/oracle/value_transforms_oracle.py",
                                dir};
  uint32_t seed = 7;
  for (tqacc::PixelType type : {tqacc::RGB24, tqacc::RGB16, tqacc::REAL32, tqacc::CPXF32, tqacc::CPXI16, tqacc::CPXU32}) {
    const std::string name = tqacc::PixelTypeToString(type);
    CImage2D in = InRAM(kW, kH, type);
    const Bytes pixels = RandomPixels(type, seed += 101);
    WriteAll(in, pixels);
    Save(dir + "/" + name + ".in", pixels);
    for (const Op& op : ops) {
      if (std::string(op.name) == "db32" && type != tqacc::REAL32) continue;
      CImage2D out = InRAM(kW, kH, op.out);
      ASSERT_EQ("", ErrorOf(op.transform(out, in))) << name << " " << op.name;
      Save(dir + "/" + name + "." + op.name + ".out", ReadAll(out));
    }
    argv.push_back(name);
  }
  const auto result = tqtest::RunProcess(argv);
  if (result.err.find("No module named 'numpy'") != std::string::npos) GTEST_SKIP() << "numpy missing";
  EXPECT_EQ(0, result.exitCode) << result.err;
  EXPECT_NE(std::string::npos, result.out.find("failures=0")) << result.out;
}

}  // namespace
