// The per-type routines of the complex product and conjugate. Integer pixels wrap like the
// component type's two's complement: the arithmetic runs in unsigned 32 bits (no signed
// overflow) and is reduced to the component's width. Each output pixel is computed whole before
// it is written, so an output that is also an input stays correct.
#include <cstdint>
#include <type_traits>

#include "acc_image2d_pixel_accessors.h"
#include "en_complex_computation_ops.h"

TQ_TRACE_MODULE("en_complex_computation_computation");

namespace tq_en_complex_computation {

namespace {

using tqacc::CImage2D;

bool IsHandled(tqacc::PixelType type) {
  return tqacc::CPXI16 == type || tqacc::CPXI32 == type || tqacc::CPXF32 == type || tqacc::CPXF64 == type;
}

Result CheckProduct(const CImage2D& first, const CImage2D& second, const CImage2D& output, const tqcore::CCoreTrace& ___ct) {
  if (first.isNIL()) return TQ_ERROR("First input image is Nill.");
  if (second.isNIL()) return TQ_ERROR("Second input image is Nill.");
  if (output.isNIL()) return TQ_ERROR("Output image is Nill.");
  const auto& a = first.info();
  const auto& b = second.info();
  const auto& o = output.info();
  if (!IsHandled(a.type)) return TQ_ERROR("Only CPXI16, CPXI32, CPXF32 or CPXF64 input images allowed");
  if (b.type != a.type) return TQ_ERROR("First and Second image must have the same pixel type.");
  if (o.type != a.type) return TQ_ERROR("First and Output image must have the same pixel type.");
  if (a.szWidthInPixel != b.szWidthInPixel || a.szHeightInPixel != b.szHeightInPixel)
    return TQ_ERROR("First and Second image must have the same dimension.");
  if (a.szWidthInPixel != o.szWidthInPixel || a.szHeightInPixel != o.szHeightInPixel)
    return TQ_ERROR("First and Output image must have the same dimension.");
  return true;
}

Result CheckConjugate(const CImage2D& input, const CImage2D& output, const tqcore::CCoreTrace& ___ct) {
  const auto& i = input.info();
  const auto& o = output.info();
  if (!IsHandled(i.type)) return TQ_ERROR("Only CPXI16, CPXI32, CPXF32 or CPXF64 input images allowed");
  if (output.isNIL()) return TQ_ERROR("Output image is Nill.");
  if (o.type != i.type) return TQ_ERROR("Input and Output image must have the same pixel type.");
  if (i.szWidthInPixel != o.szWidthInPixel || i.szHeightInPixel != o.szHeightInPixel)
    return TQ_ERROR("Input and Output image must have the same dimension.");
  return true;
}

// Component arithmetic of one pixel struct.
template <typename P>
struct Arith {
  using C = std::remove_cvref_t<decltype(P{}.vPx.m_v[0])>;
  static constexpr bool kINTEGER = std::is_integral_v<C>;
  using U = uint32_t;  // the wrap-around domain of 16- and 32-bit integers
  static C Mul(C ar, C ai, C br, C bi, bool imaginary) {
    if constexpr (kINTEGER) {
      const U r = imaginary ? U(int32_t(ar)) * U(int32_t(bi)) + U(int32_t(ai)) * U(int32_t(br))
                            : U(int32_t(ar)) * U(int32_t(br)) - U(int32_t(ai)) * U(int32_t(bi));
      return static_cast<C>(r);  // modular conversion (C++20)
    } else {
      const C p = imaginary ? ar * bi : ar * br;
      const C q = imaginary ? ai * br : ai * bi;
      return imaginary ? C(p + q) : C(p - q);
    }
  }
  static C Neg(C v) {
    if constexpr (kINTEGER) return static_cast<C>(U(0) - U(int32_t(v)));
    else return -v;
  }
};

// The three (product) or two (conjugate) row addresses of row y, all before any pixel is written.
template <typename Row>
Result RowOf(Row&& exp, const char* nullMessage, const void*& row, const tqcore::CCoreTrace& ___ct) {
  if (exp.isError()) return exp.error();
  row = exp.get();
  if (nullptr == row) return TQ_ERROR(nullMessage);
  return true;
}

}  // namespace

template <typename P>
Result matrixDotProductCF(const CImage2D& first, const CImage2D& second, CImage2D& output) {
  TQ_TRACE_SCOPE("tq_en_complex_computation::matrixDotProductCF");
  if (auto ok = CheckProduct(first, second, output, ___ct); ok.isError()) return ok;
  if (first.info().type != tqacc::PixelTypeFor<P>()) return TQ_ERROR("Only CPXI16, CPXI32, CPXF32 or CPXF64 input images allowed");
  tqacc::CImage2DPixelWriter<P> writer(output);
  tqacc::CImage2DPixelReader<P> readerA(first);
  tqacc::CImage2DPixelReader<P> readerB(second);
  const uint32_t w = first.info().szWidthInPixel, h = first.info().szHeightInPixel;
  for (uint32_t y = 0; y < h; ++y) {
    const void *ra = nullptr, *rb = nullptr, *ro = nullptr;
    if (auto r = RowOf(readerA.scanlineAt(0, y), "Input scan-line is NULL", ra, ___ct); r.isError()) return r;
    if (auto r = RowOf(readerB.scanlineAt(0, y), "Input scan-line is NULL", rb, ___ct); r.isError()) return r;
    if (auto r = RowOf(writer.scanlineAt(0, y), "Output scan-line is NULL", ro, ___ct); r.isError()) return r;
    const P* a = static_cast<const P*>(ra);
    const P* b = static_cast<const P*>(rb);
    P* o = static_cast<P*>(const_cast<void*>(ro));
    for (uint32_t x = 0; x < w; ++x) {
      const auto ar = a[x].vPx.m_v[0], ai = a[x].vPx.m_v[1], br = b[x].vPx.m_v[0], bi = b[x].vPx.m_v[1];
      const auto re = Arith<P>::Mul(ar, ai, br, bi, false);
      const auto im = Arith<P>::Mul(ar, ai, br, bi, true);
      o[x].vPx.m_v[0] = re;
      o[x].vPx.m_v[1] = im;
    }
  }
  return true;
}

template <typename P>
Result conj(const CImage2D& input, CImage2D& output) {
  TQ_TRACE_SCOPE("tq_en_complex_computation::conj");
  if (auto ok = CheckConjugate(input, output, ___ct); ok.isError()) return ok;
  if (input.info().type != tqacc::PixelTypeFor<P>()) return TQ_ERROR("Only CPXI16, CPXI32, CPXF32 or CPXF64 input images allowed");
  tqacc::CImage2DPixelReader<P> reader(input);
  tqacc::CImage2DPixelWriter<P> writer(output);
  const uint32_t w = input.info().szWidthInPixel, h = input.info().szHeightInPixel;
  for (uint32_t y = 0; y < h; ++y) {
    const void *ri = nullptr, *ro = nullptr;
    if (auto r = RowOf(reader.scanlineAt(0, y), "Input scan-line is NULL", ri, ___ct); r.isError()) return r;
    if (auto r = RowOf(writer.scanlineAt(0, y), "Output scan-line is NULL", ro, ___ct); r.isError()) return r;
    const P* in = static_cast<const P*>(ri);
    P* o = static_cast<P*>(const_cast<void*>(ro));
    for (uint32_t x = 0; x < w; ++x) {
      const auto re = in[x].vPx.m_v[0];
      const auto im = Arith<P>::Neg(in[x].vPx.m_v[1]);
      o[x].vPx.m_v[0] = re;
      o[x].vPx.m_v[1] = im;
    }
  }
  return true;
}

#define TQ_CC_INSTANCES(P)                                                                        \
  template Result matrixDotProductCF<P>(const CImage2D&, const CImage2D&, CImage2D&); \
  template Result conj<P>(const CImage2D&, CImage2D&);
TQ_CC_INSTANCES(tqacc::SPixelComplexI16)
TQ_CC_INSTANCES(tqacc::SPixelComplexI32)
TQ_CC_INSTANCES(tqacc::SPixelComplexF32)
TQ_CC_INSTANCES(tqacc::SPixelComplexF64)
#undef TQ_CC_INSTANCES

Result ComplexProduct(const CImage2D& first, const CImage2D& second, CImage2D& output) {
  switch (first.info().type) {
    case tqacc::CPXI16: return matrixDotProductCF<tqacc::SPixelComplexI16>(first, second, output);
    case tqacc::CPXI32: return matrixDotProductCF<tqacc::SPixelComplexI32>(first, second, output);
    case tqacc::CPXF32: return matrixDotProductCF<tqacc::SPixelComplexF32>(first, second, output);
    case tqacc::CPXF64: return matrixDotProductCF<tqacc::SPixelComplexF64>(first, second, output);
    default: {
      TQ_TRACE_SCOPE("tq_en_complex_computation::matrixDotProductCF");
      return CheckProduct(first, second, output, ___ct);
    }
  }
}

Result ComplexConjugate(const CImage2D& input, CImage2D& output) {
  switch (input.info().type) {
    case tqacc::CPXI16: return conj<tqacc::SPixelComplexI16>(input, output);
    case tqacc::CPXI32: return conj<tqacc::SPixelComplexI32>(input, output);
    case tqacc::CPXF32: return conj<tqacc::SPixelComplexF32>(input, output);
    case tqacc::CPXF64: return conj<tqacc::SPixelComplexF64>(input, output);
    default: {
      TQ_TRACE_SCOPE("tq_en_complex_computation::conj");
      return CheckConjugate(input, output, ___ct);
    }
  }
}

}  // namespace tq_en_complex_computation
