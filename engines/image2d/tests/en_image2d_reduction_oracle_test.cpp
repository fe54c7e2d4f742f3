// IMAGE2D::SUM_* and IMAGE2D::IMAGE_* against numpy, for each of the ten pixel types: random
// odd-sized images, an inner window, with and without NaN and infinite pixels (in and outside the
// window), non-finite pixels skipped or not. Magnitudes are float64 (moduli of parts widened to
// float64); the powers of REAL32 and CPXF32 are formed in float32 and then widened.
#include <cmath>
#include <fstream>
#include <sstream>

#include "en_image2d_reduction_support.h"

namespace {

using namespace en_image2d_test;

constexpr uint32_t kW = 37, kH = 23;
constexpr SWin kWindow{3, 31, 2, 19};

template <typename P>
struct SOracleType;
#define TQ_ORACLE_TYPE(P, name, dtype, components, Result)   \
  template <>                                                \
  struct SOracleType<tqacc::P> {                             \
    static constexpr const char* kName = name;               \
    static constexpr const char* kDtype = dtype;             \
    static constexpr int kComponents = components;           \
    using R = Result;                                        \
  };
TQ_ORACLE_TYPE(SPixelGray8, "GRAY8", "uint8", 1, uint32_t)
TQ_ORACLE_TYPE(SPixelGray16, "GRAY16", "uint16", 1, uint64_t)
TQ_ORACLE_TYPE(SPixelF32, "REAL32", "float32", 1, double)
TQ_ORACLE_TYPE(SPixelF64, "REAL64", "float64", 1, double)
TQ_ORACLE_TYPE(SPixelComplexI16, "CPXI16", "int16", 2, float)
TQ_ORACLE_TYPE(SPixelComplexU16, "CPXU16", "uint16", 2, float)
TQ_ORACLE_TYPE(SPixelComplexI32, "CPXI32", "int32", 2, double)
TQ_ORACLE_TYPE(SPixelComplexU32, "CPXU32", "uint32", 2, double)
TQ_ORACLE_TYPE(SPixelComplexF32, "CPXF32", "float32", 2, double)
TQ_ORACLE_TYPE(SPixelComplexF64, "CPXF64", "float64", 2, double)
#undef TQ_ORACLE_TYPE

// For each file: the sum and the intensity with non-finite pixels skipped, then not skipped;
// exact integers for the grey types, float.hex() otherwise.
const char* const kOracle = R"(
import sys, numpy as np
dtype, comps, w, h, x0, x1, y0, y1 = sys.argv[1], int(sys.argv[2]), *map(int, sys.argv[3:9])
for path in sys.argv[9:]:
    a = np.fromfile(path, dtype=dtype).reshape(h, w, comps)[y0:y1 + 1, x0:x1 + 1].reshape(-1, comps)
    grey = comps == 1 and dtype.startswith('uint')
    if grey:
        mag = [int(v) for v in a[:, 0]]
        pw = [v * v for v in mag]
    elif comps == 1:
        mag = a[:, 0].astype(np.float64)
        pw = (a[:, 0] * a[:, 0]).astype(np.float64)
    else:
        re, im = a[:, 0].astype(np.float64), a[:, 1].astype(np.float64)
        mag = np.sqrt(re * re + im * im)
        if dtype == 'float32':
            pw = (a[:, 0] * a[:, 0] + a[:, 1] * a[:, 1]).astype(np.float64)
        elif dtype == 'float64':
            pw = re * re + im * im
        else:
            pw = np.array([float(int(r) * int(r) + int(i) * int(i)) for r, i in a], dtype=np.float64)
    finite = np.isfinite(a.astype(np.float64)).all(axis=1)
    out = []
    for q in (mag, pw):
        if grey:
            out.append(str(sum(q)))
            continue
        out.append(float(np.sum(np.asarray(q)[finite], dtype=np.float64)).hex())
    bad = np.flatnonzero(~finite)
    for q in (mag, pw):
        if grey:
            out.append(str(sum(q)))
        elif len(bad):
            out.append(float('nan').hex() if np.isnan(a[bad[0]].astype(np.float64)).any() else float('inf').hex())
        else:
            out.append(float(np.sum(q, dtype=np.float64)).hex())
    print(' '.join(out))
)";

template <typename P>
class EnImage2DReductionOracle : public CEnImage2D {};
using TScalarTypes = ::testing::Types<tqacc::SPixelGray8, tqacc::SPixelGray16, tqacc::SPixelF32, tqacc::SPixelF64,
                                      tqacc::SPixelComplexI16, tqacc::SPixelComplexU16, tqacc::SPixelComplexI32,
                                      tqacc::SPixelComplexU32, tqacc::SPixelComplexF32, tqacc::SPixelComplexF64>;
TYPED_TEST_SUITE(EnImage2DReductionOracle, TScalarTypes);

template <typename R>
void ExpectClose(const std::string& oracle, R ours) {
  if constexpr (std::is_integral_v<R>) {
    EXPECT_EQ(oracle, std::to_string(ours));
  } else {
    const double expected = std::strtod(oracle.c_str(), nullptr);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(ours)) << ours;
    } else if (std::is_same_v<R, float>) {
      EXPECT_EQ(static_cast<float>(expected), ours) << oracle;
    } else if (std::isinf(expected)) {
      EXPECT_EQ(expected, ours) << oracle;
    } else {
      EXPECT_NEAR(expected, ours, std::fabs(expected) * 1e-12) << oracle;
    }
  }
}

TYPED_TEST(EnImage2DReductionOracle, SumsAndIntensitiesMatchNumpy) {
  using P = TypeParam;
  using T = SOracleType<P>;
  using R = typename T::R;
  if (!HavePython() || 0 != Python("import numpy").exitCode) GTEST_SKIP() << "python3 with numpy missing";
  std::mt19937_64 rng(0x5eed0000u + sizeof(P) * 31 + T::kComponents);
  const std::vector<std::vector<P>> variants = OracleVariants<P>(rng, kW, kH);
  const tqtest::SProcessResult oracle = RunOracle(kOracle, T::kDtype, T::kComponents, kW, kH, kWindow, variants);
  ASSERT_EQ(0, oracle.exitCode) << oracle.err;
  std::istringstream lines(oracle.out);
  const std::string suffix = std::is_same_v<R, float>      ? "F32"
                             : std::is_same_v<R, double>   ? "F64"
                             : std::is_same_v<R, uint32_t> ? "U32"
                                                           : "U64";
  auto sum = this->template op<ReduceOp<R>>(("IMAGE2D::SUM_" + suffix).c_str());
  auto intensity = this->template op<ReduceOp<R>>(("IMAGE2D::IMAGE_" + suffix).c_str());
  for (size_t v = 0; v < variants.size(); ++v) {
    SCOPED_TRACE(std::string(T::kName) + " variant " + std::to_string(v));
    std::string expected[4];
    ASSERT_TRUE(lines >> expected[0] >> expected[1] >> expected[2] >> expected[3]);
    const CImage2D image = ImageOf<P>(kW, kH, variants[v]);
    const SWin w = kWindow;
    ExpectClose(expected[0], ValueOf(sum(image, w.x0, w.x1, w.y0, w.y1, true)));
    ExpectClose(expected[1], ValueOf(intensity(image, w.x0, w.x1, w.y0, w.y1, true)));
    ExpectClose(expected[2], ValueOf(sum(image, w.x0, w.x1, w.y0, w.y1, false)));
    ExpectClose(expected[3], ValueOf(intensity(image, w.x0, w.x1, w.y0, w.y1, false)));
  }
}

// IMAGE2D::MAX and IMAGE2D::MIN against a plain scan of the same rules (magnitude in double,
// non-finite pixels skipped, ties in scan order up to the room), on random pixels with repeated
// values and, for float records, NaN and infinite parts; the window is inner and odd.
template <typename P>
double Magnitude(const P& p) {
  using C = tqacc::detail::Components<P>;
  if constexpr (tqacc::detail::kIsComplex<P>) {
    const double re = double(C::Get(p, 0)), im = double(C::Get(p, 1));
    return std::sqrt(re * re + im * im);
  } else {
    return double(C::Get(p, 0));
  }
}
template <typename P>
bool Finite(const P& p) {
  using C = tqacc::detail::Components<P>;
  for (int i = 0; i < C::kN; ++i)
    if (!std::isfinite(double(C::Get(p, i)))) return false;
  return true;
}

TYPED_TEST(EnImage2DReductionOracle, ExtremesMatchAPlainScan) {
  using P = TypeParam;
  using C = tqacc::detail::Components<P>;
  std::mt19937_64 rng(0xe1e1u + sizeof(P));
  std::vector<P> pixels = RandomPixels<P>(rng, kW * kH);
  // Repeats of a few values, so that extremes tie; for floats, non-finite parts too.
  for (int i = 0; i < 60; ++i) pixels[rng() % pixels.size()] = pixels[rng() % 7];
  if constexpr (C::kKind == tqacc::detail::EKind::kFLOAT) {
    using V = typename C::T;
    for (int i = 0; i < 20; ++i)
      C::Set(pixels[rng() % pixels.size()], int(rng() % C::kN),
             i % 3 == 0 ? std::numeric_limits<V>::quiet_NaN()
                        : (i % 3 == 1 ? std::numeric_limits<V>::infinity() : -std::numeric_limits<V>::infinity()));
  }
  const CImage2D image = ImageOf<P>(kW, kH, pixels);
  for (bool maximum : {true, false}) {
    SCOPED_TRACE(maximum ? "MAX" : "MIN");
    double best = maximum ? -1.7976931348623157e308 : 1.7976931348623157e308;
    std::vector<std::pair<uint64_t, uint64_t>> expected;
    for (uint64_t y = kWindow.y0; y <= kWindow.y1; ++y)
      for (uint64_t x = kWindow.x0; x <= kWindow.x1; ++x) {
        const P& p = pixels[y * kW + x];
        if (!Finite(p)) continue;
        const double v = Magnitude(p);
        if (maximum ? v > best : v < best) best = v, expected = {{x, y}};
        else if (v == best && expected.size() < 4) expected.emplace_back(x, y);
      }
    CProperties set;
    tqcore::CHeapBuffer b = Buffer(4 * 16 + 5);
    const SWin w = kWindow;
    ASSERT_TRUE(ValueOf(this->template op<ExtremeOp>(maximum ? "IMAGE2D::MAX" : "IMAGE2D::MIN")(
        image, w.x0, w.x1, w.y0, w.y1, set, b)));
    EXPECT_EQ(expected, Records(b));
    EXPECT_TRUE(ZeroAfterRecords(b));
    if constexpr (std::is_same_v<P, tqacc::SPixelGray8>) EXPECT_EQ(uint8_t(best), tqcore::PGet<uint8_t>(set, "value", 0));
    else if constexpr (std::is_same_v<P, tqacc::SPixelGray16>) EXPECT_EQ(uint16_t(best), tqcore::PGet<uint16_t>(set, "value", 0));
    else if constexpr (std::is_same_v<P, tqacc::SPixelF64> || std::is_same_v<P, tqacc::SPixelComplexF64>)
      EXPECT_EQ(best, tqcore::PGet<double>(set, "value", 0));
    else EXPECT_EQ(float(best), tqcore::PGet<float>(set, "value", 0));
  }
}

}  // namespace
