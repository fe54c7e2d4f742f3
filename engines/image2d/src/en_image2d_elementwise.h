#pragma once
// The one element-wise engine behind the pixel arithmetic of the plug-in: a row walk over one
// pixel record P, one per-pixel operator, one rule for pixels with a NaN or infinite component,
// a second operand that is either an image or a constant pixel, and a whole image or a clamped
// region. Rows are fetched once per image; the pixels of a row are walked through plain
// pointers. Each pixel is read before the output pixel at the same place is written, so the
// output may be one of the inputs (same origin). Only the two arithmetic modules include this.
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_components.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tq_en_image2d::elementwise {

using tqacc::CImage2D;

// A NaN or infinite component: the rule of the pixel query's non-finite flag, inlined.
template <typename P>
inline bool NotFinite(const P& p) {
  using C = tqacc::detail::Components<P>;
  if constexpr (C::kKind == tqacc::detail::EKind::kFLOAT) {
    for (int i = 0; i < C::kN; ++i)
      if (!std::isfinite(C::Get(p, i))) return true;
  }
  return false;
}

// The float products and quotients as this plug-in's pixel model states them, component by
// component: a product of two non-zero factors, or a quotient by a divisor of magnitude below 1,
// whose magnitude passes the largest finite value becomes that value with the result's sign,
// even where a bound computed by division would itself overflow (tiny factor times an infinite
// one, a denormal divisor). Other records use the library's rules unchanged.
template <typename P>
inline P FloatLimitedMul(const P& a, const P& b) {
  return tqacc::detail::MapComponents(a, b, [](auto x, auto y, auto m) {
    const auto r = x * y;
    return (x != 0 && y != 0 && std::fabs(r) > m) ? std::copysign(m, r) : r;
  });
}
template <typename P>
inline P FloatLimitedDiv(const P& a, const P& b) {
  return tqacc::detail::MapComponents(a, b, [](auto x, auto y, auto m) {
    const auto r = x / y;
    return (y != 0 && std::fabs(y) < 1 && std::fabs(r) > m) ? std::copysign(m, r) : r;
  });
}
template <typename P>
constexpr bool kFloatRecord = tqacc::detail::Components<P>::kKind == tqacc::detail::EKind::kFLOAT;

// What a pixel with a non-finite operand receives.
enum class ENonFinite { kLEAVE, kCOPY_FIRST };

// Columns and rows, both ends included; the whole image is (0, W - 1, 0, H - 1).
struct SRegion {
  uint64_t c0, c1, r0, r1;
};
inline SRegion Clamped(const CImage2D& image, uint64_t c0, uint64_t c1, uint64_t r0, uint64_t r1) {
  const uint64_t lastC = image.widthInPixel() - 1, lastR = image.heightInPixel() - 1;
  return {c0 > lastC ? lastC : c0, c1 > lastC ? lastC : c1, r0 > lastR ? lastR : r0, r1 > lastR ? lastR : r1};
}
inline SRegion Whole(const CImage2D& image) {
  return {0, image.widthInPixel() - 1, 0, image.heightInPixel() - 1};
}

// The texts of the null-row errors: two images, or an image and a constant.
struct SRowTexts {
  const char* first;
  const char* second;
};
inline constexpr SRowTexts kTWO_IMAGES{"Input1 scan-line is NULL", "Input2 scan-line is NULL"};
inline constexpr SRowTexts kONE_IMAGE{"Input scan-line is NULL", nullptr};

// Rule: Apply(a, b) the operator; kNonFinite; kZeroIsMissing (a zero value in either operand
// writes 0); kLog, the debug line per non-finite pixel or nullptr.
// second is the second image, or nullptr with constant the second operand of every pixel.
template <typename P, typename Rule>
tqcore::CExpected<bool> Walk(const tqcore::CCoreTrace& ___ct, const CImage2D& first, const CImage2D* second,
                             const P& constant, CImage2D& out, SRegion reg, SRowTexts texts) {
  tqacc::CImage2DPixelReader<P> r1(first);
  tqacc::CImage2DPixelReader<P> r2(nullptr != second ? *second : first);
  tqacc::CImage2DPixelWriter<P> w(out);
  if (reg.r0 > reg.r1) return true;
  for (uint64_t y = reg.r0; y <= reg.r1; ++y) {
    auto e1 = r1.scanlineAt(reg.c0, y);
    tqcore::CExpected<const P*> e2 = &constant;
    if (nullptr != second) e2 = r2.scanlineAt(reg.c0, y);
    if (e1.isError()) return e1.error();
    if (e2.isError()) return e2.error();
    if (nullptr == e1.get()) return TQ_ERROR(texts.first);
    if (nullptr == e2.get()) return TQ_ERROR(texts.second);
    auto eo = w.scanlineAt(reg.c0, y);
    if (eo.isError()) return eo.error();
    if (nullptr == eo.get()) return TQ_ERROR("Output scan-line is NULL");
    const P* a = e1.get();
    const P* b = e2.get();
    P* o = eo.get();
    const uint64_t stride = (nullptr != second) ? 1 : 0;
    if (reg.c0 > reg.c1) continue;
    const uint64_t n = reg.c1 - reg.c0 + 1;
    for (uint64_t k = 0; k < n; ++k) {
      const P& pa = a[k];
      const P& pb = b[k * stride];
      if (NotFinite(pa) || (nullptr != second && NotFinite(pb))) [[unlikely]] {
        if (nullptr != Rule::kLog) ___ct.logD(nullptr, "%s", Rule::kLog);
        if constexpr (Rule::kNonFinite == ENonFinite::kCOPY_FIRST) o[k] = pa;
        continue;
      }
      if constexpr (Rule::kZeroIsMissing) {
        using C = tqacc::detail::Components<P>;
        if (C::Get(pa, 0) == 0 || C::Get(pb, 0) == 0) {
          o[k] = P{};
          continue;
        }
      }
      o[k] = Rule::Apply(pa, pb);
    }
  }
  return true;
}

}  // namespace tq_en_image2d::elementwise
