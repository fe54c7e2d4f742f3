// IMAGE2D::MEAN_* and IMAGE2D::STD_MEAN_* against numpy, for each of the ten pixel types and the
// four result types: random odd-sized images, an inner window, with and without NaN and infinite
// pixels (in and outside the window), non-finite pixels skipped or not. The oracle takes the
// means of the real parts, the imaginary parts and the moduli in float64, stores them in the
// result type, and takes the population deviations about the stored values.
#include <cmath>
#include <fstream>
#include <sstream>

#include "en_image2d_mean_support.h"

namespace {

using namespace en_image2d_test;

constexpr uint32_t kW = 37, kH = 23;
constexpr SWin kWindow{3, 31, 2, 19};

template <typename P>
struct SOracleType;
#define TQ_ORACLE_TYPE(P, name, dtype, components)   \
  template <>                                        \
  struct SOracleType<tqacc::P> {                     \
    static constexpr const char* kName = name;       \
    static constexpr const char* kDtype = dtype;     \
    static constexpr int kComponents = components;   \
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

// One line per file, skip and result type (F32, F64, U32, U64): the scale of the values, then
// the three means and the three deviations in the result type (float.hex() or an integer).
const char* const kOracle = R"(
import sys, math, warnings, numpy as np
warnings.simplefilter('ignore')
dtype, comps, w, h, x0, x1, y0, y1 = sys.argv[1], int(sys.argv[2]), *map(int, sys.argv[3:9])
def conv(m, r):
    if r == 'F64': return m
    if r == 'F32': return float(np.float32(m))
    if r == 'U32': return 0 if not math.isfinite(m) or abs(m) >= 2.0**63 else int(m) & 0xFFFFFFFF
    if math.isnan(m) or math.isinf(m) or m >= 2.0**64 or m <= -2.0**63: return 2**63
    return int(m) if m >= 2.0**63 else int(m) & 0xFFFFFFFFFFFFFFFF
def text(v, r): return str(v) if r[0] == 'U' else float(v).hex()
for path in sys.argv[9:]:
    a = np.fromfile(path, dtype=dtype).reshape(h, w, comps)[y0:y1 + 1, x0:x1 + 1].reshape(-1, comps).astype(np.float64)
    re = a[:, 0]
    im = a[:, 1] if comps == 2 else np.zeros(len(a))
    mag = np.sqrt(re * re + im * im) if comps == 2 else re
    finite = np.isfinite(a).all(axis=1)
    scale = float(np.max(np.abs(a[finite]))) if finite.any() else 1.0
    bad = np.flatnonzero(~finite)
    for skip in (True, False):
        for r in ('F32', 'F64', 'U32', 'U64'):
            if not skip and len(bad):
                v = math.nan if np.isnan(a[bad[0]]).any() else math.inf
                means, devs = [v] * 3, [v] * 3
            else:
                sel = finite if skip else np.ones(len(a), bool)
                n = int(sel.sum())
                mean = lambda q: float(np.sum(q[sel]) / n) if n else math.nan
                m2 = mean(mag)
                means = [mean(re), mean(im), m2] if comps == 2 else [m2, 0.0 if n else math.nan, m2]
                stored = [float(conv(m, r)) for m in means]
                dev = lambda q, m: math.sqrt(float(np.sum((q[sel] - m) ** 2) / n)) if n else math.nan
                d2 = dev(mag, stored[2])
                devs = [dev(re, stored[0]), dev(im, stored[1]), d2] if comps == 2 else [d2, 0.0 if n else math.nan, d2]
            print(float(scale).hex(), ' '.join(text(conv(v, r), r) for v in means + devs))
)";

template <typename P>
class EnImage2DMeanOracle : public CEnImage2D {
 public:
  template <typename R>
  void checkResultType(const CImage2D& image, bool skip, std::istringstream& lines, bool grey);
};
using TScalarTypes = ::testing::Types<tqacc::SPixelGray8, tqacc::SPixelGray16, tqacc::SPixelF32, tqacc::SPixelF64,
                                      tqacc::SPixelComplexI16, tqacc::SPixelComplexU16, tqacc::SPixelComplexI32,
                                      tqacc::SPixelComplexU32, tqacc::SPixelComplexF32, tqacc::SPixelComplexF64>;
TYPED_TEST_SUITE(EnImage2DMeanOracle, TScalarTypes);

// F64 within 1e-12 of the values' scale, F32 within one step of the nearest float, integers
// exactly for grey pixels and within 1 otherwise.
template <typename R>
void ExpectOracle(const std::string& oracle, double scale, bool grey, R ours) {
  if constexpr (std::is_integral_v<R>) {
    const R expected = static_cast<R>(std::stoull(oracle));
    // Distance modulo 2^bits: a stored value may have wrapped on either side.
    const R apart = static_cast<R>(expected - ours);
    if (grey) EXPECT_EQ(expected, ours) << oracle;
    else EXPECT_TRUE(apart <= 1 || static_cast<R>(0 - apart) <= 1) << oracle << " vs " << ours;
  } else {
    const double expected = std::strtod(oracle.c_str(), nullptr);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(ours)) << ours;
    } else if (std::isinf(expected)) {
      EXPECT_EQ(expected, static_cast<double>(ours)) << oracle;
    } else if (std::is_same_v<R, float>) {
      const float e = static_cast<float>(expected);
      EXPECT_LE(std::fabs(e - static_cast<float>(ours)), std::fabs(std::nextafter(e, HUGE_VALF) - e)) << oracle;
    } else {
      EXPECT_NEAR(expected, static_cast<double>(ours), 1e-12 * std::max(std::fabs(expected), scale)) << oracle;
    }
  }
}

template <typename P>
template <typename R>
void EnImage2DMeanOracle<P>::checkResultType(const CImage2D& image, bool skip, std::istringstream& lines, bool grey) {
  SCOPED_TRACE(std::string(SuffixOf<R>()) + (skip ? " skipped" : " kept"));
  std::string scale, expected[6];
  ASSERT_TRUE(lines >> scale >> expected[0] >> expected[1] >> expected[2] >> expected[3] >> expected[4] >>
              expected[5]);
  const double s = std::strtod(scale.c_str(), nullptr);
  const SWin w = kWindow;
  tqcore::CHeapBuffer means = Holding(3 * sizeof(R), 0), devs = Holding(3 * sizeof(R), 0);
  ASSERT_EQ("", ErrorOf(this->template op<StdMeanOp>((std::string("IMAGE2D::STD_MEAN_") + SuffixOf<R>()).c_str())(
                    image, w.x0, w.x1, w.y0, w.y1, skip, means, devs)));
  tqcore::CHeapBuffer alone = Holding(3 * sizeof(R), 0);
  ASSERT_EQ("", ErrorOf(this->template op<MeanOp>((std::string("IMAGE2D::MEAN_") + SuffixOf<R>()).c_str())(
                    image, w.x0, w.x1, w.y0, w.y1, skip, alone)));
  EXPECT_EQ(Capacity(means), Capacity(alone));
  const std::vector<R> m = Triple<R>(means), d = Triple<R>(devs);
  for (int k = 0; k < 3; ++k) {
    ExpectOracle<R>(expected[k], s, grey, m[k]);
    ExpectOracle<R>(expected[3 + k], s, grey, d[k]);
  }
}

TYPED_TEST(EnImage2DMeanOracle, MeansAndDeviationsMatchNumpy) {
  using P = TypeParam;
  using T = SOracleType<P>;
  if (!HavePython() || 0 != Python("import numpy").exitCode) GTEST_SKIP() << "python3 with numpy missing";
  std::mt19937_64 rng(0x3ea70000u + sizeof(P) * 31 + T::kComponents);
  const std::vector<std::vector<P>> variants = OracleVariants<P>(rng, kW, kH);
  const tqtest::SProcessResult oracle = RunOracle(kOracle, T::kDtype, T::kComponents, kW, kH, kWindow, variants);
  ASSERT_EQ(0, oracle.exitCode) << oracle.err;
  std::istringstream lines(oracle.out);
  const bool grey = std::is_same_v<P, tqacc::SPixelGray8> || std::is_same_v<P, tqacc::SPixelGray16>;
  for (size_t v = 0; v < variants.size(); ++v) {
    SCOPED_TRACE(std::string(T::kName) + " variant " + std::to_string(v));
    const CImage2D image = ImageOf<P>(kW, kH, variants[v]);
    for (bool skip : {true, false}) {
      this->template checkResultType<float>(image, skip, lines, grey);
      this->template checkResultType<double>(image, skip, lines, grey);
      this->template checkResultType<unsigned int>(image, skip, lines, grey);
      this->template checkResultType<uint64_t>(image, skip, lines, grey);
    }
  }
}

}  // namespace
