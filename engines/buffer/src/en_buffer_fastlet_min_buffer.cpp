// BUFFER::MIN_<type>: the ten minimum operations, their registration and removal. Each function
// object calls the instance of tqimproc::computeMinBuffer for its pixel record.
#include "acc_pixel_types.h"
#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_service_manager.h"
#include "en_buffer_ops.h"
#include "improc_buffer_extremes.h"

TQ_TRACE_MODULE("en_buffer_fastlet_min_buffer");

namespace tq_en_buffer {

namespace {

template <typename P>
void Add(const char* name, const tqcore::CCoreTrace& ___ct) {
  using T = tqimproc::BufferExtremeTypeOf<P>;
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (fsr.contains(name)) return;
  auto expFAdd = fsr.fastletAdd<FnBufferExtreme<T>>(
      name, FnBufferExtreme<T>([](const tqcore::CBuffer& input, T& value, tqcore::CBuffer& positions) -> Result {
        return tqimproc::computeMinBuffer<P>(input, value, positions);
      }),
      kMODULE);
  if (expFAdd.isError()) {
    const std::string message = expFAdd.error().message();
    TQ_BUG("expFAdd.isError()", message.c_str());
  }
}

}  // namespace

void fastlet_min_buffer() {
  TQ_TRACE_SCOPE("tq_en_buffer::fastlet_min_buffer");
  Add<tqacc::SPixelF32>(TQ_FASTLET_BUFFER_MIN_REAL32, ___ct);
  Add<tqacc::SPixelF64>(TQ_FASTLET_BUFFER_MIN_REAL64, ___ct);
  Add<tqacc::SPixelGray8>(TQ_FASTLET_BUFFER_MIN_GRAY8, ___ct);
  Add<tqacc::SPixelGray16>(TQ_FASTLET_BUFFER_MIN_GRAY16, ___ct);
  Add<tqacc::SPixelComplexF32>(TQ_FASTLET_BUFFER_MIN_CPXF32, ___ct);
  Add<tqacc::SPixelComplexF64>(TQ_FASTLET_BUFFER_MIN_CPXF64, ___ct);
  Add<tqacc::SPixelComplexI16>(TQ_FASTLET_BUFFER_MIN_CPXI16, ___ct);
  Add<tqacc::SPixelComplexI32>(TQ_FASTLET_BUFFER_MIN_CPXI32, ___ct);
  Add<tqacc::SPixelComplexU16>(TQ_FASTLET_BUFFER_MIN_CPXU16, ___ct);
  Add<tqacc::SPixelComplexU32>(TQ_FASTLET_BUFFER_MIN_CPXU32, ___ct);
}

void remove_fastlet_min_buffer() {
  TQ_TRACE_SCOPE("tq_en_buffer::remove_fastlet_min_buffer");
#define TQ_REMOVE(word) \
  detail::RemoveFastlet(TQ_FASTLET_BUFFER_MIN_##word, "fsr.fastletRemove(TQ_FASTLET_BUFFER_MIN_" #word ")", ___ct)
  TQ_REMOVE(REAL32);
  TQ_REMOVE(REAL64);
  TQ_REMOVE(GRAY8);
  TQ_REMOVE(GRAY16);
  TQ_REMOVE(CPXF32);
  TQ_REMOVE(CPXF64);
  TQ_REMOVE(CPXI16);
  TQ_REMOVE(CPXI32);
  TQ_REMOVE(CPXU16);
  TQ_REMOVE(CPXU32);
#undef TQ_REMOVE
}

}  // namespace tq_en_buffer
