// The pixel arithmetic of an image and a constant pixel: scalar sum (plain and mosaic),
// multiplication and subtraction over the whole image. The engine of en_image2d_elementwise.h
// serves them; the per-type and per-operator variants are its instances.
#include "acc_pixel_diff.h"
#include "acc_pixel_mul.h"
#include "acc_pixel_sum.h"
#include "en_image2d_computation.h"
#include "en_image2d_elementwise.h"

namespace tq_en_image2d {

namespace {

using elementwise::ENonFinite;

constexpr const char* kNON_FINITE = "ERROR nan or Inf.";
constexpr const char* kUNSUPPORTED = "Unsupported pixel type";

struct SMultiplication {
  static constexpr const char* kModule = "improc_computation";
  static constexpr const char* kScope = "tqimproc::scalarMultiplication";
  static constexpr ENonFinite kNonFinite = ENonFinite::kLEAVE;
  static constexpr const char* kLog = kNON_FINITE;
  static constexpr bool kZeroIsMissing = false;
  template <typename P>
  static const char* WrongType() { return kUNSUPPORTED; }
  template <typename P>
  static P Apply(const P& a, const P& b) {
    if constexpr (std::is_same_v<P, tqacc::SPixelRGB16>) {
      // The packed colour fields keep only their own width of the product (they wrap).
      P r = a;
      r.u2R = static_cast<uint16_t>(a.u2R * b.u2R) & 31u;
      r.u2G = static_cast<uint16_t>(a.u2G * b.u2G) & 31u;
      r.u2B = static_cast<uint16_t>(a.u2B * b.u2B) & 63u;
      return r;
    } else if constexpr (elementwise::kFloatRecord<P>) {
      return elementwise::FloatLimitedMul(a, b);
    } else {
      return tqacc::PixelMul(a, b);
    }
  }
};
struct SSubtraction : SMultiplication {
  static constexpr const char* kScope = "tqimproc::scalarSubtraction";
  template <typename P>
  static P Apply(const P& a, const P& b) { return tqacc::PixelDiff(a, b); }
};
// The scalar sums name the type they expect.
struct SSum : SMultiplication {
  static constexpr const char* kScope = "tqimproc::scalarSum";
  template <typename P>
  static const char* WrongType() {
    return std::is_same_v<P, tqacc::SPixelF32> ? "Not a REAL32 image" : "Not a REAL64 image";
  }
  template <typename P>
  static P Apply(const P& a, const P& b) { return tqacc::PixelSum(a, b); }
};
// The mosaic sum copies a non-finite pixel, without a line.
struct SSumMos : SSum {
  static constexpr const char* kModule = "improc_computation4mosaic";
  static constexpr const char* kScope = "tqimproc::scalarSum4Mosaic";
  static constexpr ENonFinite kNonFinite = ENonFinite::kCOPY_FIRST;
  static constexpr const char* kLog = nullptr;
};

}  // namespace
}  // namespace tq_en_image2d

namespace tqimproc {

// One instance per (pixel record, operation); each creates its trace module on first use.
template <typename P, typename Op>
tqcore::CExpected<bool> scalar(const tqacc::CImage2D& in, tqacc::CImage2D& out, P constant) {
  TQ_TRACE_MODULE(Op::kModule);
  TQ_TRACE_SCOPE(Op::kScope);
  namespace ew = tq_en_image2d::elementwise;
  const tqacc::CImage2D::Info &ii = in.info(), &io = out.info();
  if (io.szWidthInPixel != ii.szWidthInPixel)
    return TQ_ERROR("Error, the input and output images must have the same width dimension.");
  if (io.szHeightInPixel != ii.szHeightInPixel)
    return TQ_ERROR("Error, the input and output images must have the same height dimension.");
  if (io.type != ii.type) return TQ_ERROR("Error, the input and output images must have the same pixel type.");
  // Binding a writer to a read-only image (two NIL images included) would be a bug report.
  if (out.isReadOnly()) return TQ_ERROR("Cannot write to read-only image");
  // Rows are walked as P: images of another type would be read and written past their rows.
  if (ii.type != tqacc::PixelTypeFor<P>()) return TQ_ERROR(Op::template WrongType<P>());
  return ew::Walk<P, Op>(___ct, in, nullptr, constant, out, ew::Whole(in), ew::kONE_IMAGE);
}

}  // namespace tqimproc

namespace tq_en_image2d {

template <typename P>
tqcore::CExpected<bool> ScalarMultiplication(const CImage2D& in, CImage2D& out, const P& scalar) {
  return tqimproc::scalar<P, SMultiplication>(in, out, scalar);
}
template <typename P>
tqcore::CExpected<bool> ScalarSubtraction(const CImage2D& in, CImage2D& out, const P& scalar) {
  return tqimproc::scalar<P, SSubtraction>(in, out, scalar);
}
TQACC_ARITH_RECORDS(TQ_EN_IMAGE2D_SCALAR_INSTANCE, )

tqcore::CExpected<bool> ScalarSum(const CImage2D& in, CImage2D& out, tqacc::SPixelF32 constant) {
  return tqimproc::scalar<tqacc::SPixelF32, SSum>(in, out, constant);
}
tqcore::CExpected<bool> ScalarSum(const CImage2D& in, CImage2D& out, tqacc::SPixelF64 constant) {
  return tqimproc::scalar<tqacc::SPixelF64, SSum>(in, out, constant);
}
tqcore::CExpected<bool> ScalarSum4Mosaic(const CImage2D& in, CImage2D& out, tqacc::SPixelF32 constant) {
  return tqimproc::scalar<tqacc::SPixelF32, SSumMos>(in, out, constant);
}
tqcore::CExpected<bool> ScalarSum4Mosaic(const CImage2D& in, CImage2D& out, tqacc::SPixelF64 constant) {
  return tqimproc::scalar<tqacc::SPixelF64, SSumMos>(in, out, constant);
}

}  // namespace tq_en_image2d
