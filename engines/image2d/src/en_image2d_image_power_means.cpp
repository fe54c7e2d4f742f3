// Mean power per column and per row: the dispatchers over the ten scalar pixel types. Each
// dispatcher instance keeps its own trace module, made on its first call.
#include "en_image2d_power_means.h"

#include "core_buffer_writer.h"
#include "en_image2d_pixel_dispatch.h"
#include "en_image2d_power_means_instances.h"

namespace tq_en_image2d {

namespace {

enum class EPrepare { kZERO_AND_CLEAR, kZERO };

// A buffer without storage cannot take a value: the capacity error, before anything is touched.
// Otherwise the whole capacity is zeroed (and the count reset, for the columns) before the pixel
// type is looked at, so every element the kernel leaves reads as zero.
template <typename R, typename Kernel>
tqcore::CExpected<bool> PowerDispatch(const tqcore::CCoreTrace& ___ct, EPrepare prepare, const char* roomText,
                                      const tqacc::CImage2D& image, tqcore::CBuffer& output, Kernel kernel) {
  tqcore::CUnsafeBufferWriter writer(output);
  if (writer.isNIL() || 0 == writer.capacityInBytes()) return TQ_ERROR(roomText);
  writer.zeroize();
  if (EPrepare::kZERO_AND_CLEAR == prepare) writer.clear();
  return WithScalarPixel<tqcore::CExpected<bool>>(___ct, image.info().type,
                                                  [&]<typename P>() { return kernel.template operator()<P>(writer); });
}

}  // namespace

template <typename R>
tqcore::CExpected<bool> sumColPow(const tqacc::CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,
                                  const uint64_t& yStart, const uint64_t& yEnd, const bool& skipNonFinite,
                                  tqcore::CBuffer& output) {
  TQ_TRACE_MODULE("en_image2d_image_tool");
  TQ_TRACE_SCOPE("tq_en_image2d::sumColPow");
  return PowerDispatch<R>(___ct, EPrepare::kZERO_AND_CLEAR,
                          "Error. The input arrayis not big enough to contain the result.", image, output,
                          [&]<typename P>(tqcore::CUnsafeBufferWriter& writer) {
                            return tqimproc::imageColPowSum<P, R>(image, xStart, xEnd, yStart, yEnd, skipNonFinite,
                                                                  writer);
                          });
}

template <typename R>
tqcore::CExpected<bool> sumRowPow(const tqacc::CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,
                                  const uint64_t& yStart, const uint64_t& yEnd, const bool& skipNonFinite,
                                  tqcore::CBuffer& output) {
  TQ_TRACE_MODULE("en_image2d_image_tool");
  TQ_TRACE_SCOPE("tq_en_image2d::sumRowPow");
  return PowerDispatch<R>(___ct, EPrepare::kZERO, "Error. The input array is not big enough to contain the result.",
                          image, output, [&]<typename P>(tqcore::CUnsafeBufferWriter& writer) {
                            return tqimproc::imageRowPowSum<P, R>(image, xStart, xEnd, yStart, yEnd, skipNonFinite,
                                                                  writer);
                          });
}

TQ_EN_IMAGE2D_POWER_TYPES(TQ_EN_IMAGE2D_POWER_INSTANCE, )

}  // namespace tq_en_image2d
