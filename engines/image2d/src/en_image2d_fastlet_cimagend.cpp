// One plane of an N-dimensional image (a multi-layer image whose storage holds the planes of its
// leading dimensions one after another) as an ordinary single-layer image, in memory or in a new
// image file.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_pixel_accessors.h"
#include "core_error.h"
#include "core_expected.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_cimagend");

namespace tq_en_image2d {

namespace {

// The output type of each input type; UNDEF for the types that hold no N-dimensional image.
tqacc::PixelType PlaneTypeOf(tqacc::PixelType type) {
  switch (type) {
    case tqacc::LYNU08: return tqacc::GRAY8;
    case tqacc::LYNU16: return tqacc::GRAY16;
    case tqacc::LYNF32: return tqacc::REAL32;
    default: return tqacc::UNDEF;
  }
}

template <typename P>
tqcore::CExpected<tqacc::CImage2D> FromMultiLayerLYNToIMG2D_BSQ(const tqacc::CImage2D& image,
                                                               const std::vector<uint64_t>& coordinates,
                                                               const std::string& path) {
  TQ_TRACE_SCOPE("tq_en_image2d::FromMultiLayerLYNToIMG2D_BSQ");
  if (image.isNIL()) return TQ_ERROR("Input image cannot be NIL");
  if (image.isSubImage()) return TQ_ERROR("Sub-image not allowed");
  const tqacc::PixelType outputType = PlaneTypeOf(image.info().type);
  if (tqacc::UNDEF == outputType) return TQ_ERROR("Unsupported pixel type !");

  tqacc::CImage2D::Info info;
  info.szWidthInPixel = image.info().szWidthInPixel;
  info.szHeightInPixel = image.info().szHeightInPixel;
  info.type = outputType;
  tqcore::CExpected<tqacc::CImage2D> created =
      path.empty() ? tqacc::CImage2DCreator::CreateInRAM(info, ___ct, __LINE__)
                   : tqacc::CImage2DCreator::Create(path.c_str(), info, tqacc::CGenericColor<unsigned char>{});
  if (created.isError()) return created.error();
  tqacc::CImage2D output = created.get();

  if (!image.properties().contains("dimensions")) return TQ_ERROR("Input image must be contain dimensions info");
  const std::vector<uint64_t> dimensions =
      tqcore::PGet<std::vector<uint64_t>>(image.properties(), "dimensions", std::vector<uint64_t>());
  if (dimensions.empty() || coordinates.empty() || dimensions.size() != coordinates.size())
    return TQ_ERROR("Dimensions and Coordinates info must be valid with same size");

  // Plane index, innermost dimension last; every product is checked, since "dimensions" comes
  // from the file the image was read from.
  const uint64_t n = dimensions.size();
  uint64_t plane = 0;
  bool overflow = false;
  for (uint64_t i = 0; i < n; ++i) {
    if (coordinates[i] >= dimensions[i]) return TQ_ERROR("Coordinate exceeds Dimension");
    uint64_t stride = 1;
    for (uint64_t j = i + 1; j < n; ++j) overflow |= __builtin_mul_overflow(stride, dimensions[j], &stride);
    uint64_t term = 0;
    overflow |= __builtin_mul_overflow(coordinates[i], stride, &term);
    overflow |= __builtin_add_overflow(plane, term, &plane);
  }
  const uint64_t W = image.widthInPixel(), H = image.heightInPixel();
  const uint64_t planeElements = W * H;
  const uint64_t storageElements = image.sizeInBytes() / sizeof(P);
  uint64_t end = 0;
  overflow |= __builtin_add_overflow(plane, uint64_t(1), &end);
  overflow |= __builtin_mul_overflow(end, planeElements, &end);
  if (overflow || end > storageElements) return TQ_ERROR("Coordinate exceeds image storage");

  tqacc::CImage2DPixelReader<P> reader(image);
  tqcore::CExpected<const P*> source = reader.scanlineAt(0, 0);
  if (source.isError()) return source.error();
  const P* pSource = source.get() + plane * planeElements;
  tqacc::CImage2DPixelWriter<P> writer(output);
  tqcore::CExpected<P*> destination = writer.scanlineAt(0, 0);
  if (destination.isError()) return destination.error();
  P* pDestination = destination.get();

  tqcore::CExpected<uint64_t> copied = output.forEachLine(
      [=](tqacc::CImage2D&, uint64_t y) {
        std::memcpy(pDestination + y * W, pSource + y * W, W * sizeof(P));
        return true;
      },
      tqacc::CImage2D::kMULTITHREAD, 0, nullptr);
  if (copied.isError()) return copied.error();
  return output;
}

tqcore::CExpected<tqacc::CImage2D> ImageNDExtractor(const tqacc::CImage2D& image,
                                                    const std::vector<uint64_t>& coordinates,
                                                    const std::string& path) {
  TQ_TRACE_SCOPE("tq_en_image2d::ImageNDExtractor");
  if (image.isNIL()) return TQ_ERROR("Input image cannot be NIL");
  switch (image.info().type) {
    case tqacc::LYNU08: return FromMultiLayerLYNToIMG2D_BSQ<tqacc::SPixelGray8>(image, coordinates, path);
    case tqacc::LYNU16: return FromMultiLayerLYNToIMG2D_BSQ<tqacc::SPixelGray16>(image, coordinates, path);
    case tqacc::LYNF32: return FromMultiLayerLYNToIMG2D_BSQ<tqacc::SPixelF32>(image, coordinates, path);
    default: return TQ_ERROR("Unsupported pixel type !");
  }
}

}  // namespace

TQ_EN_IMAGE2D_ROW(cimagend_to_image2d_BSQ, Row("IMAGE2D::CIMAGEND2CIMAGE2DBSQ", &ImageNDExtractor))

}  // namespace tq_en_image2d
