// Intensity and sum of an image region: the dispatchers over the ten scalar pixel types.
#include "en_image2d_statistics.h"

#include "en_image2d_pixel_dispatch.h"
#include "en_image2d_reduce_instances.h"

TQ_TRACE_MODULE("en_image2d_image_statistics");

namespace tq_en_image2d {

namespace {

template <typename T>
void Store(Ret& r, T v) {
  if constexpr (std::is_same_v<T, uint32_t>) r.u4 = v;
  else if constexpr (std::is_same_v<T, uint64_t>) r.u8 = v;
  else if constexpr (std::is_same_v<T, float>) r.f4 = v;
  else r.f8 = v;
}

// The kernel of the image's pixel record, its value stored in the member of its type.
template <template <typename> class Kernel>
tqcore::CExpected<Ret> Dispatch(const tqcore::CCoreTrace& ___ct, const CImage2D& image, uint64_t xStart,
                                uint64_t xEnd, uint64_t yStart, uint64_t yEnd, bool skipNonFinite) {
  return WithScalarPixel<tqcore::CExpected<Ret>>(___ct, image.info().type, [&]<typename P>() -> tqcore::CExpected<Ret> {
    auto value = Kernel<P>::Run(image, xStart, xEnd, yStart, yEnd, skipNonFinite);
    if (value.isError()) return value.error();
    Ret r{};
    Store(r, value.get());
    return r;
  });
}

template <typename P>
struct SIntensity {
  static auto Run(const CImage2D& i, uint64_t x0, uint64_t x1, uint64_t y0, uint64_t y1, bool skip) {
    return tqimproc::imageIntensity<P>(i, x0, x1, y0, y1, skip);
  }
};
template <typename P>
struct SSum {
  static auto Run(const CImage2D& i, uint64_t x0, uint64_t x1, uint64_t y0, uint64_t y1, bool skip) {
    return tqimproc::imageSum<P>(i, x0, x1, y0, y1, skip);
  }
};

}  // namespace

tqcore::CExpected<Ret> imageIntensity(const CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,
                                      uint64_t yEnd, bool skipNonFinite) {
  TQ_TRACE_SCOPE("tq_en_image2d::imageIntensity");
  return Dispatch<SIntensity>(___ct, image, xStart, xEnd, yStart, yEnd, skipNonFinite);
}

tqcore::CExpected<Ret> sumImage(const CImage2D& image, uint64_t xStart, uint64_t xEnd, uint64_t yStart,
                                uint64_t yEnd, bool skipNonFinite) {
  TQ_TRACE_SCOPE("tq_en_image2d::sumImage");
  return Dispatch<SSum>(___ct, image, xStart, xEnd, yStart, yEnd, skipNonFinite);
}

}  // namespace tq_en_image2d
