// IMAGE2D::MEAN_SUM_COL_POW_* and IMAGE2D::MEAN_SUM_ROW_POW_* against numpy, for each of the ten
// pixel types and four result types: random odd-sized images, an inner window, non-finite pixels
// skipped or not, and an L-shaped mask of two overlapping convex pieces (each pixel counts once).
#include <fstream>
#include <sstream>

#include "en_image2d_power_means_support.h"

namespace {

using namespace en_image2d_test;

constexpr uint32_t kW = 37, kH = 23;
constexpr SWin kWindow{3, 31, 2, 19};
constexpr uint64_t kLX = 3, kLY = 2;  // where the L lies

template <typename P>
struct SOracleType;
#define TQ_ORACLE_TYPE(P, dtype, components)               \
  template <>                                              \
  struct SOracleType<tqacc::P> {                           \
    static constexpr const char* kDtype = dtype;           \
    static constexpr int kComponents = components;         \
  };
TQ_ORACLE_TYPE(SPixelGray8, "uint8", 1)
TQ_ORACLE_TYPE(SPixelGray16, "uint16", 1)
TQ_ORACLE_TYPE(SPixelF32, "float32", 1)
TQ_ORACLE_TYPE(SPixelF64, "float64", 1)
TQ_ORACLE_TYPE(SPixelComplexI16, "int16", 2)
TQ_ORACLE_TYPE(SPixelComplexU16, "uint16", 2)
TQ_ORACLE_TYPE(SPixelComplexI32, "int32", 2)
TQ_ORACLE_TYPE(SPixelComplexU32, "uint32", 2)
TQ_ORACLE_TYPE(SPixelComplexF32, "float32", 2)
TQ_ORACLE_TYPE(SPixelComplexF64, "float64", 2)
#undef TQ_ORACLE_TYPE

// Per file, six lines of float.hex() values: the rectangle's columns and rows with non-finite
// pixels skipped, then kept (the first non-finite pixel of a line decides), then the L mask's
// columns and rows with them skipped (divided by the pixels summed).
const char* const kOracle = R"(
import sys, numpy as np
dtype, comps, w, h, x0, x1, y0, y1, lx, ly = sys.argv[1], int(sys.argv[2]), *map(int, sys.argv[3:11])
def kept(pw, fin, nanpix):
    out = []
    for line in range(pw.shape[0]):
        bad = np.flatnonzero(~fin[line])
        if len(bad):
            out.append(float('nan') if nanpix[line, bad[0]] else float('inf'))
        else:
            out.append(pw[line].sum() / pw.shape[1])
    return out
for path in sys.argv[11:]:
    a = np.fromfile(path, dtype=dtype).reshape(h, w, comps).astype(np.float64)
    re = a[:, :, 0]
    im = a[:, :, 1] if comps == 2 else np.zeros_like(re)
    with np.errstate(all='ignore'):
        pw = np.sqrt(re ** 2 + im ** 2) ** 2 if comps == 2 else re ** 2
    fin = np.isfinite(a).all(axis=2)
    nanpix = np.isnan(a).any(axis=2)
    win = (slice(y0, y1 + 1), slice(x0, x1 + 1))
    p, f, n = pw[win], fin[win], nanpix[win]
    z = np.where(f, p, 0.0)
    lines = [z.sum(axis=0) / p.shape[0], z.sum(axis=1) / p.shape[1], kept(p.T, f.T, n.T), kept(p, f, n)]
    ys, xs = np.mgrid[0:h, 0:w]
    mask = (((xs - lx) <= 6) & ((ys - ly) <= 2) | ((xs - lx) <= 2) & ((ys - ly) <= 6)) & (xs >= lx) & (ys >= ly)
    m = mask & fin
    zm = np.where(m, pw, 0.0)
    cols = [c for c in range(w) if mask[:, c].any()]
    rows = [r for r in range(h) if mask[r, :].any()]
    lines.append([zm[:, c].sum() / m[:, c].sum() for c in cols])
    lines.append([zm[r, :].sum() / m[r, :].sum() for r in rows])
    for line in lines:
        print(' '.join(float(v).hex() for v in line))
)";

template <typename P>
class EnImage2DPowerOracle : public CPowerMeans {};
using TScalarTypes = ::testing::Types<tqacc::SPixelGray8, tqacc::SPixelGray16, tqacc::SPixelF32, tqacc::SPixelF64,
                                      tqacc::SPixelComplexI16, tqacc::SPixelComplexU16, tqacc::SPixelComplexI32,
                                      tqacc::SPixelComplexU32, tqacc::SPixelComplexF32, tqacc::SPixelComplexF64>;
TYPED_TEST_SUITE(EnImage2DPowerOracle, TScalarTypes);

// The stored value of an oracle mean, by the conversion rules of each result type.
void ExpectStored(double e, float v) {
  if (std::isnan(e)) EXPECT_EQ(0x7FC00000u, BitsOf(v));
  else EXPECT_EQ(static_cast<float>(e), v) << e;
}
void ExpectStored(double e, double v) {
  if (std::isnan(e)) EXPECT_EQ(BitsOf(kNaN), BitsOf(v));
  else if (std::isinf(e)) EXPECT_EQ(e, v);
  else EXPECT_NEAR(e, v, std::fabs(e) * 1e-12);
}
// Beyond 2^53 the sums of two orders differ in their last bits, which the integer types show:
// there the unsigned 64-bit value is compared within 1e-12, and the low 32 bits not at all.
void ExpectStored(double e, uint32_t v) {
  if (!(e < 0x1p63)) {
    EXPECT_EQ(0u, v) << e;
  } else if (e < 0x1p53) {
    EXPECT_EQ(static_cast<uint32_t>(static_cast<uint64_t>(std::trunc(e))), v) << e;
  }
}
void ExpectStored(double e, uint64_t v) {
  if (!(e < 0x1p64)) EXPECT_EQ(k2p63, v) << e;
  else if (e < 0x1p53) EXPECT_EQ(static_cast<uint64_t>(std::trunc(e)), v) << e;
  else EXPECT_NEAR(e, static_cast<double>(v), e * 1e-12) << e;
}

template <typename R, typename Fixture>
void CompareAll(Fixture& f, const CImage2D& rect, const CImage2D& roi, const std::vector<std::vector<double>>& lines) {
  SCOPED_TRACE(SuffixOf<R>());
  struct {
    const char* axis;
    bool shape, skip;
  } forms[] = {{"COL", false, true}, {"ROW", false, true}, {"COL", false, false},
               {"ROW", false, false}, {"COL", true, true},  {"ROW", true, true}};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(std::string(forms[i].axis) + (forms[i].shape ? " shape" : " rectangle") + (forms[i].skip ? " skip" : ""));
    const uint64_t first = forms[i].shape ? 0 : (0 == strcmp(forms[i].axis, "COL") ? kWindow.x0 : kWindow.y0);
    const uint64_t n = lines[i].size();
    const std::vector<R> got =
        f.template values<R>(forms[i].axis, forms[i].shape ? roi : rect, kWindow, forms[i].skip, first + n, first + n);
    for (uint64_t k = 0; k < n; ++k) ExpectStored(lines[i][k], got[first + k]);
  }
}

TYPED_TEST(EnImage2DPowerOracle, MeansMatchNumpy) {
  using P = TypeParam;
  using T = SOracleType<P>;
  if (!HavePython() || 0 != Python("import numpy").exitCode) GTEST_SKIP() << "python3 with numpy missing";
  std::mt19937_64 rng(0x90e7u + sizeof(P) * 17 + T::kComponents);
  std::vector<std::vector<P>> variants = {RandomPixels<P>(rng, kW * kH)};
  if constexpr (tqacc::detail::Components<P>::kKind == tqacc::detail::EKind::kFLOAT) {
    using C = tqacc::detail::Components<P>;
    using V = typename C::T;
    const V nan = std::numeric_limits<V>::quiet_NaN(), inf = std::numeric_limits<V>::infinity();
    std::vector<P> holes = variants[0];
    C::Set(holes[1 * kW + 1], 0, nan);
    C::Set(holes[7 * kW + 10], 0, -inf);
    C::Set(holes[9 * kW + 10], C::kN - 1, nan);
    C::Set(holes[4 * kW + 5], 0, inf);
    C::Set(holes[4 * kW + 6], 0, nan);
    C::Set(holes[3 * kW + 4], 0, nan);
    variants.push_back(holes);
  }
  std::vector<std::string> args = {"/usr/bin/python3", "-c", kOracle, T::kDtype, std::to_string(T::kComponents),
                                   std::to_string(kW), std::to_string(kH), std::to_string(kWindow.x0),
                                   std::to_string(kWindow.x1), std::to_string(kWindow.y0), std::to_string(kWindow.y1),
                                   std::to_string(kLX), std::to_string(kLY)};
  for (size_t v = 0; v < variants.size(); ++v) {
    const std::string path = tqtest::TempDir() + "/power" + std::to_string(v) + ".raw";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(variants[v].data()), kW * kH * sizeof(P));
    args.push_back(path);
  }
  const tqtest::SProcessResult oracle = tqtest::RunProcess(args);
  ASSERT_EQ(0, oracle.exitCode) << oracle.err;
  std::istringstream text(oracle.out);
  for (size_t v = 0; v < variants.size(); ++v) {
    SCOPED_TRACE("variant " + std::to_string(v));
    std::vector<std::vector<double>> lines(6);
    for (auto& line : lines) {
      std::string row;
      ASSERT_TRUE(std::getline(text, row));
      std::istringstream values(row);
      std::string hex;
      while (values >> hex) line.push_back(std::strtod(hex.c_str(), nullptr));
    }
    const CImage2D rect = ImageOf<P>(kW, kH, variants[v]);
    CImage2D roi = ImageOf<P>(kW, kH, variants[v]);
    MakeRoi(roi, LOutline(kLX, kLY));
    CompareAll<float>(*this, rect, roi, lines);
    CompareAll<double>(*this, rect, roi, lines);
    CompareAll<uint32_t>(*this, rect, roi, lines);
    CompareAll<uint64_t>(*this, rect, roi, lines);
  }
}

}  // namespace
