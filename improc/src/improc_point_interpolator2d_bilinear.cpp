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

// The pixel types that have one value per pixel: (type code, pixel record).
#define IMPROC_BILINEAR_TYPES(X)                                                                       \
  X(GRAY8, SPixelGray8) X(GRAY16, SPixelGray16) X(REAL32, SPixelF32) X(CPXF32, SPixelComplexF32)       \
  X(CPXI16, SPixelComplexI16) X(CPXU16, SPixelComplexU16) X(CPXI32, SPixelComplexI32)                 \
  X(CPXU32, SPixelComplexU32) X(CPXF64, SPixelComplexF64) X(REAL64, SPixelF64)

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

// The value at (x, y), inside the image, from its corners x0 = floor(x), y0 = floor(y),
// x1 = ceil(x), y1 = ceil(y); get(column, row, value) reads one corner and answers false after
// a failed read, which ends the interpolation.
template <typename Get>
bool Interpolate(double x, double y, Get&& get, double& result) {
  const double x0 = std::floor(x), y0 = std::floor(y), x1 = std::ceil(x), y1 = std::ceil(y);
  const uint64_t c0 = static_cast<uint64_t>(x0), r0 = static_cast<uint64_t>(y0);
  const uint64_t c1 = static_cast<uint64_t>(x1), r1 = static_cast<uint64_t>(y1);
  if (x0 == x1 && y0 == y1) return get(c0, r0, result);
  if (x0 == x1 || y0 == y1) {
    // Along one edge, from the first corner towards the second.
    const double px1 = (x0 == x1) ? x0 : x1;
    const double py1 = (x0 == x1) ? y1 : y0;
    double a = 0.0, b = 0.0;
    if (!get(c0, r0, a) || !get(static_cast<uint64_t>(px1), static_cast<uint64_t>(py1), b)) return false;
    const double d = std::sqrt((x - x0) * (x - x0) + (y - y0) * (y - y0));
    const double dd = std::sqrt((px1 - x0) * (px1 - x0) + (py1 - y0) * (py1 - y0));
    result = a + (b - a) * d / dd;
    return true;
  }
  double q00 = 0.0, q10 = 0.0, q01 = 0.0, q11 = 0.0;
  if (!get(c0, r0, q00) || !get(c1, r0, q10) || !get(c0, r1, q01) || !get(c1, r1, q11)) return false;
  result = (q00 * (x1 - x) * (y1 - y) + q10 * (x - x0) * (y1 - y) + q01 * (x1 - x) * (y - y0) +
            q11 * (x - x0) * (y - y0)) /
           ((y1 - y0) * (x1 - x0));
  return true;
}

// The same arithmetic over the two rows of a point whose corners all lie in the image, without
// a checked access per corner. False when a corner lies outside or a row cannot be had: the
// checked path then runs and reports it.
template <typename P>
bool FastValue(const tqacc::CImage2D& image, double x, double y, double& result) {
  const uint64_t r0 = static_cast<uint64_t>(std::floor(y)), r1 = static_cast<uint64_t>(std::ceil(y));
  if (static_cast<uint64_t>(std::ceil(x)) >= image.widthInPixel() || r1 >= image.heightInPixel()) return false;
  tqacc::CImage2DPixelReader<P> reader(image);
  auto exp0 = reader.scanlineAt(0, r0);
  if (exp0.isError()) {
    (void)exp0.error();
    return false;
  }
  const P* row0 = exp0.get();
  const P* row1 = row0;
  if (r1 != r0) {
    auto exp1 = reader.scanlineAt(0, r1);
    if (exp1.isError()) {
      (void)exp1.error();
      return false;
    }
    row1 = exp1.get();
  }
  return Interpolate(x, y,
                     [row0, row1, r0](uint64_t c, uint64_t r, double& v) {
                       v = ScalarOf<P>((r == r0 ? row0 : row1)[c]);
                       return true;
                     },
                     result);
}

using FastFn = bool (*)(const tqacc::CImage2D&, double, double, double&);

FastFn FastFor(tqacc::PixelType type) {
#define IMPROC_FAST_CASE(code, P) \
  case tqacc::code: return FastValue<tqacc::P>;
  switch (type) {
    IMPROC_BILINEAR_TYPES(IMPROC_FAST_CASE)
    default: return nullptr;
  }
#undef IMPROC_FAST_CASE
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
#define IMPROC_VALUE_CASE(code, P) \
  case tqacc::code: return pixelVal<tqacc::P>(image, pixel);
  switch (image.info().type) {
    IMPROC_BILINEAR_TYPES(IMPROC_VALUE_CASE)
    default: return TQ_ERROR("Unsupported pixel type");
  }
#undef IMPROC_VALUE_CASE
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
  const FastFn fast = FastFor(image.info().type);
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
    if (x >= 0.0 && y >= 0.0 && x < width && y < height && !(nullptr != fast && fast(image, x, y, result))) {
      tqcore::CError error;
      const auto value = [&](uint64_t c, uint64_t r, double& v) {
        auto exp = pixelValue(image, tqmath::Vec<uint64_t, 2>{c, r});
        if (exp.isError()) {
          error = exp.error();
          return false;
        }
        v = exp.get();
        return true;
      };
      if (!Interpolate(x, y, value, result)) return error;
    }
    auto expWrite = writer.writeBytesAt(8 * i, reinterpret_cast<const unsigned char*>(&result), 8);
    if (expWrite.isError()) return expWrite.error();
  }
  return true;
}

}  // namespace tqimproc
