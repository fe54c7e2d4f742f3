// Geo-referenced image: nearest-pixel values at map positions.
#include "acc_geographic_image2d.h"

#include <cmath>
#include <cstdio>

#include "acc_image2d_pixel_accessors.h"
#include "core_app.h"
#include "core_console.h"
#include "core_error.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_geographic_image2d");

namespace tqacc {
namespace {

template <typename P, typename V>
tqcore::CExpected<float, tqcore::CError> ReadAs(const CImage2D& image, uint64_t column, uint64_t row, V P::*field) {
  CImage2DPixelReader<P> reader(image);
  auto exp = reader.scanlineAt(column, row);
  if (exp.isError()) return exp.error();
  return static_cast<float>((*exp.get()).*field);
}

// The pixel as a 32-bit float, for the scalar pixel types.
tqcore::CExpected<float, tqcore::CError> ValueAt(const CImage2D& image, uint64_t column, uint64_t row) {
  TQ_TRACE_SCOPE("tqacc::CGeographicImage2D::valuesAtAsREAL32");
  switch (image.info().type) {
    case REAL32: return ReadAs(image, column, row, &SPixelF32::f4Px);
    case REAL64: return ReadAs(image, column, row, &SPixelF64::f8Px);
    case GRAY16: return ReadAs(image, column, row, &SPixelGray16::u2Px);
    case GRAY8: return ReadAs(image, column, row, &SPixelGray8::btPx);
    default: return TQ_ERROR("Unsupported pixel type");
  }
}

}  // namespace

CGeographicImage2D::CGeographicImage2D() = default;
CGeographicImage2D::CGeographicImage2D(const CImage2D& image, double x0, double y0, double dx, double dy)
    : m_image(image), m_x0(x0), m_y0(y0), m_dx(dx), m_dy(dy) {}
CGeographicImage2D::CGeographicImage2D(const CGeographicImage2D& other) = default;
CGeographicImage2D& CGeographicImage2D::operator=(const CGeographicImage2D& other) = default;
CGeographicImage2D::~CGeographicImage2D() = default;

void CGeographicImage2D::valuesAtAsREAL32(double x, double y, double, double, double, double,
                                          std::vector<Sample>& out) const {
  if (m_image.isNIL()) return;
  const double column = (x - m_x0) / m_dx;
  const double row = tqcore::CApp::GetNumericKey(13) == 1 ? (m_y0 - y) / m_dy : std::fabs(m_y0 - y) / m_dy;
  const double width = static_cast<double>(m_image.widthInPixel());
  const double height = static_cast<double>(m_image.heightInPixel());
  // The negated tests also refuse NaN positions.
  if (!(column >= 0.0 && column <= width - 1.0 && row >= 0.0 && row <= height - 1.0)) return;
  const uint64_t c = static_cast<uint64_t>(std::lround(column));
  const uint64_t r = static_cast<uint64_t>(std::lround(row));
  auto value = ValueAt(m_image, c, r);
  if (value.isError()) {
    auto buffer = tqcore::CConsole::GetThreadLocalBuffer();
    std::snprintf(buffer.first, buffer.second, "[GEOGRAPHICIMAGE2D]: ERROR=%s\n", value.error().message());
    tqcore::CConsole::GetInstance().err(buffer.first);
    return;
  }
  UGenericPixel pixel{};
  pixel.f32.f4Px = value.get();
  out.emplace_back(tqmath::Rect2D<uint64_t>{c, r, 1, 1}, pixel);
}

}  // namespace tqacc
