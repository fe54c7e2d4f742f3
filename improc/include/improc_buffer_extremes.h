#pragma once
// The largest or smallest element of a buffer of packed pixel records, with the indices of the
// elements that reach it: the measure is the pixel's magnitude (signed value of grey and real
// records, modulus of complex ones), non-finite elements are left out, and the positions go to
// the caller's buffer as native u64 indices, lowest first, as many as its capacity takes. The
// plug-ins that offer these operations instantiate them.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_trace.h"
#include "improc_reduction.h"
#include "improc_statistics.h"

namespace tqimproc {

// Value type of an extreme: u8 for GRAY8, u16 for GRAY16, double for REAL64 and CPXF64, float
// for the others.
template <typename P>
using BufferExtremeTypeOf = std::conditional_t<
    std::is_same_v<P, tqacc::SPixelGray8>, uint8_t,
    std::conditional_t<std::is_same_v<P, tqacc::SPixelGray16>, uint16_t,
                       std::conditional_t<std::is_same_v<P, tqacc::SPixelF64> ||
                                              std::is_same_v<P, tqacc::SPixelComplexF64>,
                                          double, float>>>;

namespace reduction {

template <EExtreme D>
struct SBufferExtremeTexts;
template <>
struct SBufferExtremeTexts<EExtreme::kMAX> {
  static constexpr double kSTART = -1.7976931348623157e308;
  static constexpr const char* kROOM =
      "Error. The output buffer of maximum positions must contain at least 1 items capacity.";
};
template <>
struct SBufferExtremeTexts<EExtreme::kMIN> {
  static constexpr double kSTART = 1.7976931348623157e308;
  static constexpr const char* kROOM =
      "Error. The output buffer of minimum positions must contain at least 1 items capacity.";
};

// Zeroes the positions buffer's whole capacity and empties it (a buffer without storage is left
// alone); its room in 8-byte positions.
inline uint64_t PreparePositions(tqcore::CBuffer& positions) {
  tqcore::CUnsafeBufferWriter writer(positions);
  if (writer.isNIL() || 0 == writer.capacityInBytes()) return 0;
  writer.zeroize();
  writer.clear();
  return writer.capacityInBytes() / 8;
}

template <typename P, EExtreme D>
tqcore::CExpected<bool> BufferExtreme(const tqcore::CCoreTrace& ___ct, const tqcore::CBuffer& input,
                                      BufferExtremeTypeOf<P>& value, tqcore::CBuffer& positions) {
  const uint64_t room = PreparePositions(positions);
  if (0 == room) return TQ_ERROR(SBufferExtremeTexts<D>::kROOM);
  if (input.isNIL() || input.countInBytes() < sizeof(P)) return TQ_ERROR("Error. The input buffer does't contain items.");
  const uint64_t n = input.countInBytes() / sizeof(P);
  // Every element lies inside the content, so the reader's checks of element 0 hold for all.
  tqcore::CUnsafeBufferReader reader(input);
  tqcore::CExpected<const char*> first = reader.charPtrAt(0);
  if (first.isError()) return first.error();
  if (nullptr == first.get()) return TQ_ERROR("Input buffer is NULL");
  const P* px = reinterpret_cast<const P*>(first.get());

  tqcore::CUnsafeBufferWriter writer(positions);
  double extreme = SBufferExtremeTexts<D>::kSTART;
  uint64_t free = room;
  auto append = [&](uint64_t i) {
    std::memcpy(writer.unsafeBytePtrAt(writer.countInBytes()), &i, sizeof(i));
    writer.nopWrite(writer.countInBytes() + sizeof(i));
  };
  // Only the elements that can reach the running extreme (or are not finite) are looked at one
  // by one; the search for them is vectorised.
  for (uint64_t i = 0;; ++i) {
    i = EExtreme::kMAX == D ? NextMaxCandidate(px, i, n, extreme) : NextMinCandidate(px, i, n, extreme);
    if (i >= n) break;
    const P& p = px[i];
    if (NotFinite(p)) [[unlikely]] {
      ___ct.logD(nullptr, "ERROR: element (%zu) into the buffer is Nan or Inf", static_cast<size_t>(i));
      continue;
    }
    const double m = pixelMagnitude(p);
    if (EExtreme::kMAX == D ? m > extreme : m < extreme) {
      // A new extreme: the positions written so far are zeroed again and dropped.
      const uint64_t written = writer.countInBytes();
      if (written > 0) std::memset(writer.unsafeBytePtrAt(0), 0, written);
      writer.clear();
      extreme = m;
      append(i);
      free = room - 1;
    } else if (m == extreme && free > 0) {
      append(i);
      --free;
    }
  }
  value = FromDouble<BufferExtremeTypeOf<P>>(extreme);
  return true;
}

}  // namespace reduction

#define TQ_IMPROC_BUFFER_EXTREME(name, D)                                                                       \
  template <typename P>                                                                                         \
  tqcore::CExpected<bool> name(const tqcore::CBuffer& input, BufferExtremeTypeOf<P>& value,                     \
                               tqcore::CBuffer& positions) {                                                    \
    TQ_TRACE_MODULE("improc_statistics");                                                                       \
    TQ_TRACE_SCOPE("tqimproc::" #name);                                                                         \
    return reduction::BufferExtreme<P, reduction::EExtreme::D>(___ct, input, value, positions);                 \
  }
TQ_IMPROC_BUFFER_EXTREME(computeMaxBuffer, kMAX)
TQ_IMPROC_BUFFER_EXTREME(computeMinBuffer, kMIN)
#undef TQ_IMPROC_BUFFER_EXTREME

}  // namespace tqimproc
