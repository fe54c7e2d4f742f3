// The two-image pixel arithmetic: difference (whole image, or a region with zero as missing
// data), quotient, product and sum over a region. One engine (en_image2d_elementwise.h) serves
// them; the per-type and per-operator variants are its instances.
#include <optional>
#include <type_traits>

#include "acc_pixel_diff.h"
#include "acc_pixel_div.h"
#include "acc_pixel_mul.h"
#include "acc_pixel_sum.h"
#include "en_image2d_computation.h"
#include "en_image2d_elementwise.h"
#include "en_image2d_pixel_records.h"

namespace tq_en_image2d {

namespace {

using elementwise::ENonFinite;

constexpr const char* kREAD_NON_FINITE = "Read nan or Inf value";
constexpr const char* kIMPROC = "improc_computation";
constexpr const char* kIMPROC_MOS = "improc_computation4mosaic";

// One operation: its trace module and scope, its per-pixel rule, whether NIL images are named
// before the size checks and whether it works on a region.
template <typename Derived, ENonFinite NF, const char* const* Log, bool kNamesNil, bool kRegion, bool kZero = false>
struct SOperation {
  static constexpr ENonFinite kNonFinite = NF;
  static constexpr const char* kLog = Log ? *Log : nullptr;
  static constexpr bool kZeroIsMissing = kZero;
  static constexpr bool kNAMES_NIL = kNamesNil;
  static constexpr bool kREGION = kRegion;
};
constexpr const char* const* kNO_LOG = nullptr;
constexpr const char* const* kLOG = &kREAD_NON_FINITE;

struct SDiff : SOperation<SDiff, ENonFinite::kLEAVE, kNO_LOG, true, false> {
  static constexpr const char* kModule = kIMPROC;
  static constexpr const char* kScope = "tqimproc::imagesDiff";
  template <typename P>
  static P Apply(const P& a, const P& b) { return tqacc::PixelDiff(a, b); }
};
struct SDiffMos : SOperation<SDiffMos, ENonFinite::kLEAVE, kLOG, true, true, true> {
  static constexpr const char* kModule = kIMPROC_MOS;
  static constexpr const char* kScope = "tqimproc::imagesDiff4Mosaic";
  template <typename P>
  static P Apply(const P& a, const P& b) { return tqacc::PixelDiff(a, b); }
};
struct SDiv : SOperation<SDiv, ENonFinite::kCOPY_FIRST, kLOG, false, true> {
  static constexpr const char* kModule = kIMPROC;
  static constexpr const char* kScope = "tqimproc::imagesDiv";
  template <typename P>
  static P Apply(const P& a, const P& b) {
    if constexpr (elementwise::kFloatRecord<P>) return elementwise::FloatLimitedDiv(a, b);
    else return tqacc::PixelDiv(a, b);
  }
};
struct SProd : SOperation<SProd, ENonFinite::kLEAVE, kLOG, false, true> {
  static constexpr const char* kModule = kIMPROC;
  static constexpr const char* kScope = "tqimproc::imagesProd";
  template <typename P>
  static P Apply(const P& a, const P& b) {
    if constexpr (elementwise::kFloatRecord<P>) return elementwise::FloatLimitedMul(a, b);
    else return tqacc::PixelMul(a, b);
  }
};
struct SSum : SOperation<SSum, ENonFinite::kLEAVE, kLOG, false, true> {
  static constexpr const char* kModule = kIMPROC;
  static constexpr const char* kScope = "tqimproc::imagesSum";
  template <typename P>
  static P Apply(const P& a, const P& b) { return tqacc::PixelSum(a, b); }
};

// The checks of every two-image operation, in their order; nothing is written when one fails.
tqcore::CExpected<bool> CheckImages(const tqcore::CCoreTrace& ___ct, const CImage2D& a, const CImage2D& b,
                                    const CImage2D& out, bool namesNil) {
  if (namesNil) {
    if (a.isNIL()) return TQ_ERROR("InImg1 is NIL");
    if (b.isNIL()) return TQ_ERROR("InImg2 is NIL");
    if (out.isNIL()) return TQ_ERROR("outImg is NIL");
  }
  const CImage2D::Info &ia = a.info(), &ib = b.info(), &io = out.info();
  if (ib.szWidthInPixel != ia.szWidthInPixel || ib.szHeightInPixel != ia.szHeightInPixel)
    return TQ_ERROR("Input images must have the same dimensions.");
  if (io.szWidthInPixel != ia.szWidthInPixel || io.szHeightInPixel != ia.szHeightInPixel)
    return TQ_ERROR("Input and output images must have the same dimensions.");
  if (ib.type != ia.type) return TQ_ERROR("Input images must have the same pixel type.");
  if (io.type != ia.type) return TQ_ERROR("Input and output images must have the same pixel type.");
  // Binding a writer to a read-only image would be a bug report; the call is refused instead.
  if (out.isReadOnly()) return TQ_ERROR("Cannot write to read-only image");
  return true;
}

}  // namespace
}  // namespace tq_en_image2d

namespace tqimproc {

// One instance per (pixel record, operation); each creates its trace module on first use.
template <typename P, typename Op>
tqcore::CExpected<bool> images(const tqacc::CImage2D& a, const tqacc::CImage2D& b, tqacc::CImage2D& out, uint64_t c0,
                               uint64_t c1, uint64_t r0, uint64_t r1) {
  TQ_TRACE_MODULE(Op::kModule);
  TQ_TRACE_SCOPE(Op::kScope);
  namespace ew = tq_en_image2d::elementwise;
  auto checked = tq_en_image2d::CheckImages(___ct, a, b, out, Op::kNAMES_NIL);
  if (checked.isError()) return checked.error();
  const ew::SRegion region = Op::kREGION ? ew::Clamped(a, c0, c1, r0, r1) : ew::Whole(a);
  return ew::Walk<P, Op>(___ct, a, &b, P{}, out, region, ew::kTWO_IMAGES);
}

}  // namespace tqimproc

namespace tq_en_image2d {

namespace {

using AllTypes = SingleLayerRecords;
using MosaicTypes = STypes<tqacc::SPixelGray8, tqacc::SPixelF32, tqacc::SPixelF64>;
using ScalarTypes = STypes<tqacc::SPixelF32, tqacc::SPixelF64, tqacc::SPixelGray16, tqacc::SPixelGray8>;

// The instance of Op for input 1's pixel type, or the message in the caller's scope.
template <typename Op, typename... P>
tqcore::CExpected<bool> ByType(STypes<P...>, const tqcore::CCoreTrace& ___ct, const char* unsupported,
                               const CImage2D& a, const CImage2D& b, CImage2D& out, uint64_t c0, uint64_t c1,
                               uint64_t r0, uint64_t r1) {
  using Fn = tqcore::CExpected<bool> (*)(const CImage2D&, const CImage2D&, CImage2D&, uint64_t, uint64_t, uint64_t,
                                         uint64_t);
  const tqacc::PixelType type = a.info().type;
  Fn fn = nullptr;
  ((type == tqacc::PixelTypeFor<P>() ? (fn = &tqimproc::images<P, Op>, true) : false) || ...);
  if (nullptr == fn) return TQ_ERROR(unsupported);
  return fn(a, b, out, c0, c1, r0, r1);
}

constexpr const char* kNOT_SUPPORTED = "Pixel type not supported.";

}  // namespace

tqcore::CExpected<bool> DiffImagesByType(const tqcore::CCoreTrace& caller, const CImage2D& in1, const CImage2D& in2,
                                         CImage2D& out) {
  return ByType<SDiff>(AllTypes{}, caller, "Unsupported pixel type.", in1, in2, out, 0, 0, 0, 0);
}

tqcore::CExpected<bool> RegionOpByType(ERegionOp op, const tqcore::CCoreTrace& caller, const CImage2D& in1,
                                       const CImage2D& in2, CImage2D& out, uint64_t c0, uint64_t c1, uint64_t r0,
                                       uint64_t r1) {
  switch (op) {
    case ERegionOp::kDIFF_MOS:
      return ByType<SDiffMos>(MosaicTypes{}, caller, kNOT_SUPPORTED, in1, in2, out, c0, c1, r0, r1);
    case ERegionOp::kDIV:
      return ByType<SDiv>(ScalarTypes{}, caller, kNOT_SUPPORTED, in1, in2, out, c0, c1, r0, r1);
    case ERegionOp::kPROD:
      return ByType<SProd>(ScalarTypes{}, caller, kNOT_SUPPORTED, in1, in2, out, c0, c1, r0, r1);
    case ERegionOp::kSUM:
      return ByType<SSum>(ScalarTypes{}, caller, kNOT_SUPPORTED, in1, in2, out, c0, c1, r0, r1);
  }
  const tqcore::CCoreTrace& ___ct = caller;
  return TQ_ERROR(kNOT_SUPPORTED);
}

}  // namespace tq_en_image2d
