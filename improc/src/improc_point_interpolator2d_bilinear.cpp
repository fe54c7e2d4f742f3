// Bilinear point interpolation, and the library's version record and its registration.
#include "improc_point_interpolator2d_bilinear.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_types.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_error.h"
#include "core_framework.h"
#include "core_trace.h"
#include "improc_info.h"

TQ_TRACE_MODULE("improc_point_interpolator2d_bilinear");

namespace tqimproc {

namespace {
constexpr uint32_t kImprocVersion = tqcore::PackVersion(2, 0, 0, 0);
constexpr const char* kImprocVersionText = "2.0.0";
constexpr const char* kImprocBuildTag = "LX-1";
constexpr const char* kImprocTags = "NO-TI/";
}  // namespace

TQ_DEFINE_VERSION_RECORD(CInfo, kImprocVersion, kImprocVersionText, kImprocBuildTag, kImprocTags)

namespace {

struct SSubFrameworkRegistration {
  explicit SSubFrameworkRegistration(const char* name) { tqcore::detail::RegisterVersionRecord<CInfo>(name); }
} gSubFrameworkRegistration("IMPROC");

// One double per pixel: the value of the grey and real types, the modulus of the complex ones
// (in double precision, so integer components never overflow).
template <typename P>
double ScalarOf(const P& p) {
  if constexpr (std::is_same_v<P, tqacc::SPixelGray8>) {
    return static_cast<double>(p.btPx);
  } else if constexpr (std::is_same_v<P, tqacc::SPixelGray16>) {
    return static_cast<double>(p.u2Px);
  } else if constexpr (std::is_same_v<P, tqacc::SPixelF32>) {
    return static_cast<double>(p.f4Px);
  } else if constexpr (std::is_same_v<P, tqacc::SPixelF64>) {
    return p.f8Px;
  } else {
    const double re = static_cast<double>(p.vPx.m_v[0]);
    const double im = static_cast<double>(p.vPx.m_v[1]);
    return std::sqrt(re * re + im * im);
  }
}

}  // namespace

CPointInterpolator2D::CPointInterpolator2D() = default;
CPointInterpolator2D::~CPointInterpolator2D() = default;
CBilinear::CBilinear() = default;
CBilinear::~CBilinear() = default;

template <typename P>
tqcore::CExpected<double> CBilinear::pixelVal(const tqacc::CImage2D& image, const tqmath::Vec<uint64_t, 2>& pixel) {
  TQ_TRACE_SCOPE("tqimproc::CBilinear::pixelVal");
  const uint64_t col = pixel.m_v[0];
  const uint64_t row = pixel.m_v[1];
  if (col < image.widthInPixel() && row < image.heightInPixel()) {
    tqacc::CImage2DPixelReader<P> reader(image);
    auto exp = reader.scanlineAt(col, row);
    if (exp.isError()) return exp.error();
    return ScalarOf<P>(*exp.get());
  }
  return TQ_ERROR("Error, point out of image.");
}

tqcore::CExpected<double> CBilinear::pixelValue(const tqacc::CImage2D& image, const tqmath::Vec<uint64_t, 2>& pixel) {
  TQ_TRACE_SCOPE("tqimproc::CBilinear::pixelValue");
  switch (image.info().type) {
    case tqacc::GRAY8: return pixelVal<tqacc::SPixelGray8>(image, pixel);
    case tqacc::GRAY16: return pixelVal<tqacc::SPixelGray16>(image, pixel);
    case tqacc::REAL32: return pixelVal<tqacc::SPixelF32>(image, pixel);
    case tqacc::CPXF32: return pixelVal<tqacc::SPixelComplexF32>(image, pixel);
    case tqacc::CPXI16: return pixelVal<tqacc::SPixelComplexI16>(image, pixel);
    case tqacc::CPXU16: return pixelVal<tqacc::SPixelComplexU16>(image, pixel);
    case tqacc::CPXI32: return pixelVal<tqacc::SPixelComplexI32>(image, pixel);
    case tqacc::CPXU32: return pixelVal<tqacc::SPixelComplexU32>(image, pixel);
    case tqacc::CPXF64: return pixelVal<tqacc::SPixelComplexF64>(image, pixel);
    case tqacc::REAL64: return pixelVal<tqacc::SPixelF64>(image, pixel);
    default: return TQ_ERROR("Unsupported pixel type");
  }
}

tqcore::CExpected<bool> CBilinear::solve(const tqacc::CImage2D& image, const tqcore::CBuffer& points,
                                         tqcore::CBuffer& values) {
  TQ_TRACE_SCOPE("tqimproc::CBilinear::solve");
  tqcore::CBufferWriter writer(values);
  // An output without memory (no points asked for) has nothing to zero.
  if (values.capacityInBytes() > 0) writer.zeroize().clear();
  if (values.capacityInBytes() / 8 != points.capacityInBytes() / 16)
    return TQ_ERROR("Error. The input and output array must have the same dimension.");
  const uint64_t n = points.capacityInBytes() / 16;
  if (0 == n) return true;

  tqcore::CUnsafeBufferReader reader(points);
  const double width = static_cast<double>(image.widthInPixel());
  const double height = static_cast<double>(image.heightInPixel());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (uint64_t i = 0; i < n; ++i) {
    auto expPoint = reader.charPtrAt(16 * i);  // the whole record lies within the capacity
    if (expPoint.isError()) return expPoint.error();
    double xy[2];
    std::memcpy(xy, expPoint.get(), sizeof(xy));
    const double x = xy[0];
    const double y = xy[1];
    auto expMark = writer.appendBytes(8, reinterpret_cast<const unsigned char*>(&nan));
    if (expMark.isError()) return expMark.error();
    // A NaN coordinate would fail every range test below and pass as an outside point.
    if (std::isnan(x) || std::isnan(y)) return TQ_ERROR("Error, point out of image.");

    double result = 0.0;
    if (x >= 0.0 && y >= 0.0 && x < width && y < height) {
      const double x0 = std::floor(x), y0 = std::floor(y), x1 = std::ceil(x), y1 = std::ceil(y);
      const uint64_t c0 = static_cast<uint64_t>(x0), r0 = static_cast<uint64_t>(y0);
      const uint64_t c1 = static_cast<uint64_t>(x1), r1 = static_cast<uint64_t>(y1);
      const auto value = [&](uint64_t c, uint64_t r) { return pixelValue(image, tqmath::Vec<uint64_t, 2>{c, r}); };
      if (x0 == x1 && y0 == y1) {
        auto q = value(c0, r0);
        if (q.isError()) return q.error();
        result = q.get();
      } else if (x0 == x1 || y0 == y1) {
        // Along one edge, from the first corner towards the second.
        const double px1 = (x0 == x1) ? x0 : x1;
        const double py1 = (x0 == x1) ? y1 : y0;
        auto a = value(c0, r0);
        if (a.isError()) return a.error();
        auto b = value(static_cast<uint64_t>(px1), static_cast<uint64_t>(py1));
        if (b.isError()) return b.error();
        const double d = std::sqrt((x - x0) * (x - x0) + (y - y0) * (y - y0));
        const double dd = std::sqrt((px1 - x0) * (px1 - x0) + (py1 - y0) * (py1 - y0));
        result = a.get() + (b.get() - a.get()) * d / dd;
      } else {
        auto q00 = value(c0, r0);
        if (q00.isError()) return q00.error();
        auto q10 = value(c1, r0);
        if (q10.isError()) return q10.error();
        auto q01 = value(c0, r1);
        if (q01.isError()) return q01.error();
        auto q11 = value(c1, r1);
        if (q11.isError()) return q11.error();
        result = (q00.get() * (x1 - x) * (y1 - y) + q10.get() * (x - x0) * (y1 - y) +
                  q01.get() * (x1 - x) * (y - y0) + q11.get() * (x - x0) * (y - y0)) /
                 ((y1 - y0) * (x1 - x0));
      }
    }
    auto expWrite = writer.writeBytesAt(8 * i, reinterpret_cast<const unsigned char*>(&result), 8);
    if (expWrite.isError()) return expWrite.error();
  }
  return true;
}

}  // namespace tqimproc
