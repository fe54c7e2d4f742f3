#pragma once
// The row walk of the whole-pixel mover, shared by its two modules (the shift in
// en_image2d_pixel_mover_shift.cpp, the flips and the append in en_image2d_pixel_mover.cpp,
// split so that neither module's build grows too long). Only those two modules include this.
#include <cstring>

#include "acc_image2d_pixel_accessors.h"
#include "en_image2d_pixel_mover.h"
#include "en_image2d_pixel_records.h"

namespace tq_en_image2d::mover {

inline constexpr const char* kIMPROC_TOOL = "improc_tool";

// How output row y is made.
enum class EMove { kSHIFT, kFLIP_LR, kFLIP_UD, kAPPEND };

struct SMove {
  const CImage2D& first;
  const CImage2D* second;  // the append's second image
  CImage2D& out;
  const int64_t* xTable;  // the shift's source column of each output column
  const int64_t* yTable;  // and source row of each output row
};

// Row walk of one move; an error ends it at that row, earlier rows stay written.
template <EMove kKind, typename P>
tqcore::CExpected<uint64_t> Move(const tqcore::CCoreTrace& ___ct, const SMove& m) {
  tqacc::CImage2DPixelReader<P> r1(m.first);
  tqacc::CImage2DPixelReader<P> r2(nullptr != m.second ? *m.second : m.first);
  tqacc::CImage2DPixelWriter<P> w(m.out);
  const uint64_t W = m.out.widthInPixel(), H = m.out.heightInPixel();
  const uint64_t w1 = m.first.widthInPixel();
  for (uint64_t y = 0; y < H; ++y) {
    const P* s1 = nullptr;
    const P* s2 = nullptr;
    P* o = nullptr;
    if constexpr (EMove::kAPPEND == kKind) {
      auto eo = w.scanlineAt(0, y);
      if (eo.isError()) return eo.error();
      if (nullptr == (o = eo.get())) return TQ_ERROR("Output scan-line is NULL");
      auto e2 = r2.scanlineAt(0, y);
      if (e2.isError()) return e2.error();
      if (nullptr == (s2 = e2.get())) return TQ_ERROR("Second input scan-line is NULL");
      auto e1 = r1.scanlineAt(0, y);
      if (e1.isError()) return e1.error();
      if (nullptr == (s1 = e1.get())) return TQ_ERROR("First input scan-line is NULL");
    } else {
      uint64_t sy = y;
      if constexpr (EMove::kSHIFT == kKind) sy = static_cast<uint64_t>(m.yTable[y]);
      if constexpr (EMove::kFLIP_UD == kKind) sy = H - 1 - y;
      auto e1 = r1.scanlineAt(0, sy);
      if (e1.isError()) return e1.error();
      if (nullptr == (s1 = e1.get())) return TQ_ERROR("Input scan-line is NULL");
      auto eo = w.scanlineAt(0, y);
      if (eo.isError()) return eo.error();
      if (nullptr == (o = eo.get())) return TQ_ERROR("Output scan-line is NULL");
    }
    if constexpr (EMove::kSHIFT == kKind) {
      for (uint64_t x = 0; x < W; ++x) o[x] = s1[m.xTable[x]];
    } else if constexpr (EMove::kFLIP_LR == kKind) {
      for (uint64_t x = 0; x < W; ++x) o[x] = s1[W - 1 - x];
    } else if constexpr (EMove::kFLIP_UD == kKind) {
      std::memcpy(o, s1, W * sizeof(P));
    } else {
      std::memcpy(o, s1, w1 * sizeof(P));
      std::memcpy(o + w1, s2, (W - w1) * sizeof(P));
    }
  }
  return W * H;
}

// The last checks before any pixel is touched: the output must be writable and share no pixel
// with an input (a move over shared pixels reads what it has already overwritten).
tqcore::CExpected<bool> CheckOutput(const tqcore::CCoreTrace& ___ct, const CImage2D& out, const CImage2D& in1,
                                    const CImage2D* in2 = nullptr);
// The size and type checks of the shift and the flips, in their order, then CheckOutput.
tqcore::CExpected<bool> CheckSameShape(const tqcore::CCoreTrace& ___ct, const CImage2D& in, const CImage2D& out);

template <typename P>
struct STag {
  using type = P;
};
// Calls fn(STag<P>) for the record of the type; false when the type has none.
template <typename Fn, typename... P>
bool Visit(STypes<P...>, tqacc::PixelType type, Fn&& fn) {
  return ((type == tqacc::PixelTypeFor<P>() ? (fn(STag<P>{}), true) : false) || ...);
}

}  // namespace tq_en_image2d::mover
