#pragma once
// What the tests of the pixel arithmetic share: the operations' signatures, one-row images of
// given pixels, the pixels of an image, and the debug lines of a module written during a call.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core_service_logger.h"
#include "en_image2d_test_support.h"

namespace en_image2d_test {

using Diff2 = CExpected<bool>(const CImage2D&, const CImage2D&, CImage2D&);
using Region2 = CExpected<bool>(const CImage2D&, const CImage2D&, CImage2D&, const uint64_t&, const uint64_t&,
                                const uint64_t&, const uint64_t&);
template <typename P>
using Scalar = CExpected<bool>(const CImage2D&, CImage2D&, const P&);

template <typename P>
std::vector<P> PixelsOf(const CImage2D& image) {
  const std::string bytes = Bytes(image);
  std::vector<P> out(bytes.size() / sizeof(P));
  std::memcpy(out.data(), bytes.data(), bytes.size());
  return out;
}

template <typename P>
CImage2D Row(std::initializer_list<P> pixels) {
  return ImageOf<P>(static_cast<uint32_t>(pixels.size()), 1, std::vector<P>(pixels));
}

inline std::vector<float> Floats(const CImage2D& image) {
  std::vector<float> out;
  for (const auto& p : PixelsOf<tqacc::SPixelF32>(image)) out.push_back(p.f4Px);
  return out;
}

// The lines logged while fn runs whose text is `text`. Lines are matched by text: each test
// loads its own copy of the plug-in, and the trace modules that template instances create on
// first use may be the record of an earlier copy.
template <typename Fn>
std::vector<std::string> DebugLines(const char* text, Fn&& fn) {
  auto& logger = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSLogger>();
  std::vector<std::string> written;
  logger.setDisabled(false);
  logger.setLevel(0);
  EXPECT_TRUE(logger.open((tqtest::TempDir() + "/arith.log").c_str(), 4096, 1024));
  logger.setFormatter([&written, text](FILE*, const tqcore::CLogItem&, const char* line) {
    if (std::string(line) == text) written.emplace_back(line);
  });
  fn();
  logger.flush();
  logger.reset();
  logger.setDisabled(false);
  return written;
}

}  // namespace en_image2d_test
