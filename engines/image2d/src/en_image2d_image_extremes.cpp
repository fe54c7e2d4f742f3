// Maximum and minimum of an image region: the maximum's dispatchers over the ten scalar pixel
// types for each result type, and the body that the two operations share (the minimum's
// dispatchers are in en_image2d_image_minimum.cpp). Each dispatcher instance keeps
// its own trace module, made on its first call.
#include "core_property_io.h"
#include "en_image2d_pixel_dispatch.h"
#include "en_image2d_statistics.h"
#include "en_image2d_reduce_instances.h"

namespace tq_en_image2d {

TQ_EN_IMAGE2D_EXTREME_DISPATCHER(maxImage, imageMax)

TQ_EN_IMAGE2D_EXTREME_TYPES(TQ_EN_IMAGE2D_MAX_INSTANCE, )

namespace {

template <typename T>
tqcore::CExpected<bool> ExtremeAs(EExtremeOp op, const CImage2D& image, const uint64_t& xStart, const uint64_t& xEnd,
                                  const uint64_t& yStart, const uint64_t& yEnd, tqcore::CProperties& properties,
                                  tqcore::CBuffer& coordinates) {
  T value{};
  tqcore::CExpected<bool> done = EExtremeOp::kMAX == op
                                     ? maxImage<T>(image, xStart, xEnd, yStart, yEnd, value, coordinates)
                                     : minImage<T>(image, xStart, xEnd, yStart, yEnd, value, coordinates);
  if (done.isError()) return done.error();
  (void)tqcore::PSet<T>(properties, "value", value);
  return true;
}

}  // namespace

tqcore::CExpected<bool> ExtremeBody(const tqcore::CCoreTrace& ___ct, EExtremeOp op, const CImage2D& image,
                                    const uint64_t& xStart, const uint64_t& xEnd, const uint64_t& yStart,
                                    const uint64_t& yEnd, tqcore::CProperties& properties,
                                    tqcore::CBuffer& coordinates) {
  switch (image.info().type) {
    case tqacc::GRAY8:
      return ExtremeAs<uint8_t>(op, image, xStart, xEnd, yStart, yEnd, properties, coordinates);
    case tqacc::GRAY16:
      return ExtremeAs<uint16_t>(op, image, xStart, xEnd, yStart, yEnd, properties, coordinates);
    case tqacc::REAL32:
    case tqacc::CPXF32:
    case tqacc::CPXI16:
    case tqacc::CPXU16:
    case tqacc::CPXI32:
    case tqacc::CPXU32:
      return ExtremeAs<float>(op, image, xStart, xEnd, yStart, yEnd, properties, coordinates);
    case tqacc::CPXF64:
    case tqacc::REAL64:
      return ExtremeAs<double>(op, image, xStart, xEnd, yStart, yEnd, properties, coordinates);
    default:
      return TQ_ERROR("Pixel type not supported.");
  }
}

}  // namespace tq_en_image2d
