#pragma once
// The conversion cell and the row adder of the pixel-type matrix, shared by the modules that
// compile the rows (a few rows per module keeps each one quick to build).
#include <unordered_map>

#include "acc_image2d_conversions.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_painter_easy.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_convert.h"
#include "core_trace.h"

namespace tqacc {

template <typename In, typename Out, typename W>
tqcore::CExpected<bool> Image2DToHelper<In, Out, W>::to(const CImage2D& in, CImage2D& out) {
  TQ_TRACE_MODULE("image2d_conversions");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::Image2DToHelper", "to");
  if (in.info().type != PixelTypeFor<In>()) return TQ_ERROR("Bad input type !");
  if (out.isNIL()) {
    CImage2D::Info info;
    info.szWidthInPixel = in.info().szWidthInPixel;
    info.szHeightInPixel = in.info().szHeightInPixel;
    info.type = PixelTypeFor<Out>();
    tqcore::CExpected<CImage2D> made = CImage2DCreator::CreateInRAM(info, ___ct, __LINE__);
    if (made.isError()) return made.error();
    out = made.get();
  }
  // A record of another size would be stored at the wrong stride.
  if (out.info().type != PixelTypeFor<Out>()) return TQ_ERROR("Bad output type !");
  CImage2DPixelReader<In> reader(in);
  CImage2DPixelWriter<Out> writer(out);
  const SCommonArea area = CommonArea(in, out);
  for (uint32_t y = 0; y < area.h; ++y) {
    auto src = reader.scanlineAt(0, y);
    if (src.isError()) return src.error();
    auto dst = writer.scanlineAt(0, y);
    if (dst.isError()) return dst.error();
    const In* pIn = src.get();
    Out* pOut = dst.get();
    if (nullptr == pIn || nullptr == pOut) return TQ_ERROR("Scan-line is NULL");
    for (uint32_t x = 0; x < area.w; ++x) pOut[x] = PixelTo<In, Out, W>(pIn[x]);
  }
  return true;
}

namespace detail {

using ConversionTable = std::unordered_map<uint32_t, ConversionCell>;

template <typename... Ts>
struct TypeList {};
// The sixteen pixel records of the matrix.
using MatrixRecords = TypeList<SPixelRGB16, SPixelGray8, SPixelGray16, SPixelRGB24, SPixelBGR24, SPixelRGBA, SPixelABGR,
                               SPixelF32, SPixelComplexF32, SPixelComplexI16, SPixelComplexU16, SPixelComplexI32,
                               SPixelComplexU32, SPixelComplexF64, SPixelF64, SPixelRGBF32>;

constexpr uint32_t ConversionKey(PixelType in, PixelType out) { return uint32_t(in) | (uint32_t(out) << 16); }

template <typename In, typename Out>
tqcore::CExpected<bool> RunCell(const CImage2D& in, CImage2D& out) {
  return Image2DToHelper<In, Out, ConversionWorkingType_t<In, Out>>().to(in, out);
}

template <typename In, typename... Outs>
void AddRow(ConversionTable& t, TypeList<Outs...>) {
  (t.emplace(ConversionKey(PixelTypeFor<In>(), PixelTypeFor<Outs>()), &RunCell<In, Outs>), ...);
}

// The sixteen cells of the input In, each compiled in one of the row modules.
template <typename In>
void AddConversionRow(ConversionTable& t);

#define TQACC_CONVERSION_ROWS(A, B)                                                          \
  template <>                                                                                \
  void AddConversionRow<A>(ConversionTable & t) { AddRow<A>(t, MatrixRecords{}); }          \
  template <>                                                                                \
  void AddConversionRow<B>(ConversionTable & t) { AddRow<B>(t, MatrixRecords{}); }

}  // namespace detail
}  // namespace tqacc
