#include "acc_pixel_query.h"

#include <cstring>

#include "core_trace.h"

TQ_TRACE_MODULE("acc_pixel_query");

namespace tqacc {

TQACC_ARITH_RECORDS(TQACC_PIXEL_QUERY_INSTANCE, )
TQACC_ARITH_RECORDS(TQACC_PIXEL_INTENSITY_INSTANCE, )
template TQACC_API float PixelIntensity<SPixelRGBF32>(const SPixelRGBF32&);

namespace {
template <typename T>
T Read(const uint8_t* data) {
  T v;
  std::memcpy(&v, data, sizeof(T));
  return v;
}
template <typename E>
SPixelComplexF64 ReadComplex(const uint8_t* data) {
  return {{static_cast<double>(Read<E>(data)), static_cast<double>(Read<E>(data + sizeof(E)))}};
}
}  // namespace

SPixelComplexF64 FromAnyPixel(PixelType type, const uint8_t* data, uint32_t& word) {
  SPixelComplexF64 out{{0.0, 0.0}};
  if (data == nullptr) return out;
  switch (type) {
    case GRAY8: word = data[0]; out.vPx.m_v[0] = data[0]; break;
    case GRAY16: word = Read<uint16_t>(data); out.vPx.m_v[0] = word; break;
    case RGBA:
    case ABGR: word = Read<uint32_t>(data); break;
    case REAL32: out.vPx.m_v[0] = Read<float>(data); break;
    case REAL64: out.vPx.m_v[0] = Read<double>(data); break;
    case CPXF32: out = ReadComplex<float>(data); break;
    case CPXF64: out = ReadComplex<double>(data); break;
    case CPXI16: out = ReadComplex<int16_t>(data); break;
    case CPXU16: out = ReadComplex<uint16_t>(data); break;
    case CPXI32: out = ReadComplex<int32_t>(data); break;
    case CPXU32: out = ReadComplex<uint32_t>(data); break;
    default: break;
  }
  return out;
}

}  // namespace tqacc
