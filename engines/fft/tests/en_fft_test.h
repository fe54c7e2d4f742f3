#pragma once
// The engine's tests run against its operations registered in the services an engine loader
// sets up; images live in RAM; oracles are numpy programs run by Debian's /usr/bin/python3.
#include <unistd.h>

#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_support.h"
#include "acc_service_engine_loader.h"
#include "acc_service_registry_fastlet.h"
#include "acc_service_scripting_engine.h"
#include "core_service_manager.h"
#include "en_fft.h"
#include "en_fft_fastlet.h"
#include "en_fft_operation_impl.h"
#include "tq_test.h"

extern "C" void tq_acc_plugin_init();
extern "C" void tq_acc_plugin_teardown();

namespace enffttest {

using tqacc::CImage2D;
using tqacctest::ErrorOf;
using tqacctest::ValueOf;
using Cpx = std::complex<double>;

inline tqacc::CCSFastletRegistry& Fastlets() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
}

// The services of an engine loader and the engine's operations, for one test.
class EnFft : public ::testing::Test {
 protected:
  void SetUp() override { tq_acc_plugin_init(); }
  void TearDown() override { tq_acc_plugin_teardown(); }
  template <typename Fn>
  Fn fastlet(const char* name) {
    TQ_TRACE_SCOPE("EnFft::fastlet");
    return Fastlets().__fastlet<Fn>(name, ___ct);
  }
  // A work folder of the test's own.
  std::string workDir() const { return tqtest::TempDir() + "/work"; }
  tqacc::CCSEngineLoader m_loader;
  static inline tqcore::CCoreTraceModule ___cm{"en_fft_test", nullptr};
};

// A RAM image of the record's type holding the values row by row.
template <typename P>
CImage2D Make(uint32_t w, uint32_t h, const std::vector<P>& values) {
  CImage2D image = tqacctest::InRAM(w, h, tqacc::PixelTypeFor<P>());
  tqacc::CImage2DPixelWriter<P> writer(image);
  for (uint32_t y = 0; y < h; ++y) {
    P* row = ValueOf(writer.scanlineAt(0, y));
    for (uint32_t x = 0; x < w; ++x) row[x] = values[size_t(y) * w + x];
  }
  return image;
}

// The image's pixels row by row.
template <typename P>
std::vector<P> Read(const CImage2D& image) {
  tqacc::CImage2DPixelReader<P> reader(image);
  std::vector<P> values;
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
    const P* row = ValueOf(reader.scanlineAt(0, y));
    values.insert(values.end(), row, row + image.widthInPixel());
  }
  return values;
}

// Complex pixels as std::complex<double>.
template <typename C>
std::vector<Cpx> ReadComplex(const CImage2D& image) {
  std::vector<Cpx> out;
  for (const C& p : Read<C>(image)) out.emplace_back(p.vPx.m_v[0], p.vPx.m_v[1]);
  return out;
}

inline tqacc::SPixelComplexF32 C32(float re, float im) {
  tqacc::SPixelComplexF32 p;
  p.vPx.m_v[0] = re, p.vPx.m_v[1] = im;
  return p;
}
inline tqacc::SPixelComplexF64 C64(double re, double im) {
  tqacc::SPixelComplexF64 p;
  p.vPx.m_v[0] = re, p.vPx.m_v[1] = im;
  return p;
}

// Files in a folder (none when it does not exist).
inline std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  return names;
}

namespace numpy {

constexpr const char* kPython = "/usr/bin/python3";

inline bool Available() {
  if (0 != ::access(kPython, X_OK)) return false;
  return 0 == tqtest::RunProcess({kPython, "-c", "import numpy"}).exitCode;
}

// The script gets the matrix a (h rows, w columns, complex) read from its input and prints
// the complex result r, one "re im" pair per element in row order.
inline std::vector<Cpx> Run(const std::string& body, uint64_t w, uint64_t h, const std::vector<Cpx>& values) {
  std::string input = std::to_string(h) + " " + std::to_string(w) + "\n";
  char text[80];
  for (const Cpx& v : values) {
    std::snprintf(text, sizeof(text), "%.17g %.17g\n", v.real(), v.imag());
    input += text;
  }
  const std::string script =
      "import sys, numpy as np\n"
      "d = sys.stdin.read().split()\n"
      "h, w = int(d[0]), int(d[1])\n"
      "v = np.array([float(x) for x in d[2:]]).reshape(h * w, 2)\n"
      "a = (v[:, 0] + 1j * v[:, 1]).reshape(h, w)\n" +
      body +
      "\nfor z in np.asarray(r, dtype=complex).reshape(-1):\n"
      "  print(repr(float(z.real)), repr(float(z.imag)))\n";
  auto result = tqtest::RunProcess({kPython, "-c", script}, {}, input);
  EXPECT_EQ(0, result.exitCode) << result.err;
  std::vector<Cpx> out;
  std::istringstream in(result.out);
  for (double re, im; in >> re >> im;) out.emplace_back(re, im);
  return out;
}

// The body that pads the spectrum of a by (2, 2) as the engine does (read under the pad shift
// (x, y), placed head first and tail last, rolled by the back shift) and transforms it back.
inline std::string ZeroPadReference(const int64_t* padShift, const int64_t* backShift) {
  auto pair = [](const int64_t* v) { return "(" + std::to_string(v[1]) + ", " + std::to_string(v[0]) + ")"; };
  return "F = np.roll(np.fft.fft2(a), " + pair(padShift) + ", axis=(0, 1))\n"
         "ky, kx = h // 2 + 1, w // 2 + 1\n"
         "rows = [(i, i) for i in range(ky)] + [(i + h, i) for i in range(ky, h)]\n"
         "cols = [(j, j) for j in range(kx)] + [(j + w, j) for j in range(kx, w)]\n"
         "Z = np.zeros((2 * h, 2 * w), dtype=complex)\n"
         "for (io, ii) in rows:\n"
         "  for (jo, ji) in cols:\n"
         "    Z[io, jo] = F[ii, ji]\n"
         "B = np.roll(Z, " + pair(backShift) + ", axis=(0, 1))\n"
         "r = np.fft.ifft2(B).real";
}

}  // namespace numpy

#define SKIP_WITHOUT_NUMPY() \
  if (!numpy::Available()) GTEST_SKIP() << numpy::kPython << " with numpy is not available"

// Every element within a relative tolerance of the largest magnitude of the expected values.
inline void ExpectClose(const std::vector<Cpx>& expected, const std::vector<Cpx>& actual, double tolerance) {
  ASSERT_EQ(expected.size(), actual.size());
  double scale = 0.0;
  for (const Cpx& v : expected) scale = std::max(scale, std::abs(v));
  if (scale == 0.0) scale = 1.0;
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_LE(std::abs(expected[i] - actual[i]), tolerance * scale) << "element " << i << ": " << expected[i]
                                                                     << " != " << actual[i];
}

}  // namespace enffttest
