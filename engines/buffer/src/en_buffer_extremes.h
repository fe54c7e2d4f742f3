#pragma once
// What the maximum and minimum operations share: one operation per pixel record, each calling
// the extreme kernel of its family for that record, registered and removed in one order.
#include <string>

#include "acc_pixel_types.h"
#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_service_manager.h"
#include "en_buffer_ops.h"
#include "improc_buffer_extremes.h"

namespace tq_en_buffer::detail {

// A family's names and the call texts of their removal reports, in the order REAL32, REAL64,
// GRAY8, GRAY16, CPXF32, CPXF64, CPXI16, CPXI32, CPXU16, CPXU32.
struct SExtremeFamily {
  const char* names[10];
  const char* removeTexts[10];
};

template <bool kMAX, typename P>
void AddExtreme(const char* name, const tqcore::CCoreTrace& ___ct) {
  using T = tqimproc::BufferExtremeTypeOf<P>;
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (fsr.contains(name)) return;
  auto expFAdd = fsr.fastletAdd<FnBufferExtreme<T>>(
      name, FnBufferExtreme<T>([](const tqcore::CBuffer& input, T& value, tqcore::CBuffer& positions) -> Result {
        if constexpr (kMAX) return tqimproc::computeMaxBuffer<P>(input, value, positions);
        else return tqimproc::computeMinBuffer<P>(input, value, positions);
      }),
      kMODULE);
  if (expFAdd.isError()) {
    const std::string message = expFAdd.error().message();
    TQ_BUG("expFAdd.isError()", message.c_str());
  }
}

template <bool kMAX>
void AddExtremes(const SExtremeFamily& family, const tqcore::CCoreTrace& ___ct) {
  const char* const* n = family.names;
  AddExtreme<kMAX, tqacc::SPixelF32>(n[0], ___ct);
  AddExtreme<kMAX, tqacc::SPixelF64>(n[1], ___ct);
  AddExtreme<kMAX, tqacc::SPixelGray8>(n[2], ___ct);
  AddExtreme<kMAX, tqacc::SPixelGray16>(n[3], ___ct);
  AddExtreme<kMAX, tqacc::SPixelComplexF32>(n[4], ___ct);
  AddExtreme<kMAX, tqacc::SPixelComplexF64>(n[5], ___ct);
  AddExtreme<kMAX, tqacc::SPixelComplexI16>(n[6], ___ct);
  AddExtreme<kMAX, tqacc::SPixelComplexI32>(n[7], ___ct);
  AddExtreme<kMAX, tqacc::SPixelComplexU16>(n[8], ___ct);
  AddExtreme<kMAX, tqacc::SPixelComplexU32>(n[9], ___ct);
}

inline void RemoveExtremes(const SExtremeFamily& family, const tqcore::CCoreTrace& ___ct) {
  for (int i = 0; i < 10; ++i) RemoveFastlet(family.names[i], family.removeTexts[i], ___ct);
}

}  // namespace tq_en_buffer::detail
