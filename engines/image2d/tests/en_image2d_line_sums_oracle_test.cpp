// IMAGE2D::SUM_COL_* and IMAGE2D::SUM_ROW_* against numpy, for each of the ten pixel types and the
// four result types: random odd-sized images, an inner window, with and without NaN and infinite
// pixels, non-finite pixels skipped or not. Moduli are float64 of the parts widened to float64;
// sums of integer parts are exact (python integers), so the unsigned results must wrap exactly.
#include <cmath>
#include <fstream>
#include <sstream>

#include "en_image2d_line_sums_support.h"

namespace {

using namespace en_image2d_test;

constexpr uint32_t kW = 37, kH = 23;
constexpr SWin kWindow{3, 31, 2, 19};

template <typename P>
struct SOracleType;
#define TQ_ORACLE_TYPE(P, name, dtype, components) \
  template <>                                      \
  struct SOracleType<tqacc::P> {                   \
    static constexpr const char* kName = name;     \
    static constexpr const char* kDtype = dtype;   \
    static constexpr int kComponents = components; \
  };
TQ_ORACLE_TYPE(SPixelGray8, "GRAY8", "uint8", 1)
TQ_ORACLE_TYPE(SPixelGray16, "GRAY16", "uint16", 1)
TQ_ORACLE_TYPE(SPixelF32, "REAL32", "float32", 1)
TQ_ORACLE_TYPE(SPixelF64, "REAL64", "float64", 1)
TQ_ORACLE_TYPE(SPixelComplexI16, "CPXI16", "int16", 2)
TQ_ORACLE_TYPE(SPixelComplexU16, "CPXU16", "uint16", 2)
TQ_ORACLE_TYPE(SPixelComplexI32, "CPXI32", "int32", 2)
TQ_ORACLE_TYPE(SPixelComplexU32, "CPXU32", "uint32", 2)
TQ_ORACLE_TYPE(SPixelComplexF32, "CPXF32", "float32", 2)
TQ_ORACLE_TYPE(SPixelComplexF64, "CPXF64", "float64", 2)
#undef TQ_ORACLE_TYPE

// For each file, for the columns then the rows, skipped then kept: one line for the moduli, the
// real parts and the imaginary parts, one token per line of the axis. Exact integer sums print
// as integers, the others as float.hex(). Kept: the first non-finite pixel of a line in walk
// order makes its three sums NaN (a NaN part) or +inf.
const char* const kOracle = R"(
import sys, numpy as np
dtype, comps, w, h, x0, x1, y0, y1 = sys.argv[1], int(sys.argv[2]), *map(int, sys.argv[3:9])
exact = not dtype.startswith('float')
for path in sys.argv[9:]:
    a = np.fromfile(path, dtype=dtype).reshape(h, w, comps)[y0:y1 + 1, x0:x1 + 1]
    f = a.astype(np.float64)
    re = f[..., 0]
    im = f[..., 1] if comps == 2 else np.zeros_like(re)
    mag = np.sqrt(re * re + im * im) if comps == 2 else re
    finite = np.isfinite(f).all(axis=2)
    nanpx = np.isnan(f).any(axis=2)
    parts = [a[..., 0].astype(object), a[..., 1].astype(object) if comps == 2 else None]
    for axis in (0, 1):
        for skip in (True, False):
            for q, k in ((mag, -1), (re, 0), (im, 1)):
                if exact and (comps == 1 or k >= 0):
                    if k == 1 and comps == 1:
                        out = ['0'] * a.shape[1 - axis]
                    else:
                        out = [str(int(v)) for v in parts[max(k, 0)].sum(axis=axis)]
                else:
                    s = np.where(finite, q, 0.0).sum(axis=axis, dtype=np.float64)
                    out = []
                    for i, v in enumerate(s):
                        line_ok = finite[:, i] if axis == 0 else finite[i, :]
                        line_nan = nanpx[:, i] if axis == 0 else nanpx[i, :]
                        bad = np.flatnonzero(~line_ok)
                        if not skip and len(bad):
                            v = float('nan') if line_nan[bad[0]] else float('inf')
                        out.append(float(v).hex())
                print(' '.join(out))
)";

template <typename P>
class EnImage2DLineSumsOracle : public CLineSums {};
using TScalarTypes = ::testing::Types<tqacc::SPixelGray8, tqacc::SPixelGray16, tqacc::SPixelF32, tqacc::SPixelF64,
                                      tqacc::SPixelComplexI16, tqacc::SPixelComplexU16, tqacc::SPixelComplexI32,
                                      tqacc::SPixelComplexU32, tqacc::SPixelComplexF32, tqacc::SPixelComplexF64>;
TYPED_TEST_SUITE(EnImage2DLineSumsOracle, TScalarTypes);

// One oracle token against one written element of R.
template <typename R>
void ExpectToken(const std::string& token, R ours) {
  const bool integer = token.find_first_not_of("-0123456789") == std::string::npos;
  if (integer) {
    const int64_t s = std::stoll(token);
    if constexpr (std::is_same_v<R, uint32_t>) EXPECT_EQ(static_cast<uint32_t>(static_cast<uint64_t>(s)), ours) << token;
    else if constexpr (std::is_same_v<R, uint64_t>) EXPECT_EQ(static_cast<uint64_t>(s), ours) << token;
    else EXPECT_EQ(static_cast<R>(static_cast<double>(s)), ours) << token;
    return;
  }
  if constexpr (std::is_integral_v<R>) return;  // truncation of an inexact sum: not compared
  const double expected = std::strtod(token.c_str(), nullptr);
  if (std::isnan(expected)) EXPECT_TRUE(std::isnan(ours)) << ours;
  else if (std::is_same_v<R, float> || std::isinf(expected)) EXPECT_EQ(static_cast<R>(expected), ours) << token;
  else EXPECT_NEAR(expected, ours, std::fabs(expected) * 1e-12) << token;
}

template <typename R, typename Fixture>
void CompareAxis(Fixture& f, const char* axis, const CImage2D& image, std::istream& lines) {
  for (bool skip : {true, false}) {
    SLineOutputs o(64 * sizeof(R));
    ASSERT_TRUE(ValueOf(f.template sums<R>(axis, image, kWindow, skip, o)));
    const uint64_t first = 0 == std::strcmp(axis, "COL") ? kWindow.x0 : kWindow.y0;
    for (const tqcore::CHeapBuffer* b : {&o.module, &o.real, &o.imag}) {
      std::string line;
      ASSERT_TRUE(std::getline(lines, line));
      std::istringstream tokens(line);
      const std::vector<R> ours = Elements<R>(*b);
      std::string token;
      for (uint64_t i = first; tokens >> token; ++i) {
        SCOPED_TRACE(std::string(axis) + (skip ? " skipped " : " kept ") + SuffixOf<R>() + " line " +
                     std::to_string(i) + " of output " + std::to_string(b - &o.module));
        ASSERT_LT(i, ours.size());
        ExpectToken<R>(token, ours[i]);
      }
    }
  }
}

TYPED_TEST(EnImage2DLineSumsOracle, ColumnAndRowSumsMatchNumpy) {
  using P = TypeParam;
  using T = SOracleType<P>;
  if (!HavePython() || 0 != Python("import numpy").exitCode) GTEST_SKIP() << "python3 with numpy missing";
  std::mt19937_64 rng(0x11e5u + sizeof(P) * 7 + T::kComponents);
  std::vector<std::vector<P>> variants = {RandomPixels<P>(rng, kW * kH)};
  if constexpr (tqacc::detail::Components<P>::kKind == tqacc::detail::EKind::kFLOAT) {
    using C = tqacc::detail::Components<P>;
    using V = typename C::T;
    const V nan = std::numeric_limits<V>::quiet_NaN(), inf = std::numeric_limits<V>::infinity();
    std::vector<P> holes = variants[0];
    C::Set(holes[1 * kW + 1], 0, nan);  // outside the window
    C::Set(holes[7 * kW + 10], 0, -inf);
    C::Set(holes[9 * kW + 10], C::kN - 1, nan);
    C::Set(holes[9 * kW + 4], C::kN - 1, nan);
    C::Set(holes[15 * kW + 30], 0, inf);
    C::Set(holes[15 * kW + 4], 0, inf);
    variants.push_back(holes);
  }
  std::vector<std::string> args = {"/usr/bin/python3", "-c", kOracle, T::kDtype, std::to_string(T::kComponents),
                                   std::to_string(kW), std::to_string(kH), std::to_string(kWindow.x0),
                                   std::to_string(kWindow.x1), std::to_string(kWindow.y0), std::to_string(kWindow.y1)};
  for (size_t v = 0; v < variants.size(); ++v) {
    const std::string path = tqtest::TempDir() + "/lines" + std::to_string(v) + ".raw";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(variants[v].data()), kW * kH * sizeof(P));
    args.push_back(path);
  }
  const tqtest::SProcessResult oracle = tqtest::RunProcess(args);
  ASSERT_EQ(0, oracle.exitCode) << oracle.err;
  for (size_t v = 0; v < variants.size(); ++v) {
    SCOPED_TRACE(std::string(T::kName) + " variant " + std::to_string(v));
    const CImage2D image = ImageOf<P>(kW, kH, variants[v]);
    // The oracle's lines of this file, read once per result type.
    std::string block;
    std::istringstream all(oracle.out);
    std::string line;
    for (size_t skipLines = v * 12; skipLines > 0 && std::getline(all, line); --skipLines) {
    }
    for (int i = 0; i < 12 && std::getline(all, line); ++i) block += line + "\n";
    std::istringstream f32(block), f64(block), u32(block), u64(block);
    for (const char* axis : {"COL", "ROW"}) {
      CompareAxis<float>(*this, axis, image, f32);
      CompareAxis<double>(*this, axis, image, f64);
      CompareAxis<uint32_t>(*this, axis, image, u32);
      CompareAxis<uint64_t>(*this, axis, image, u64);
    }
  }
}

}  // namespace
