#include "acc_image2d_raster.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "acc_shape.h"
#include "acc_image2d_writer.h"
#include "acc_impl_check.h"
#include "core_abort.h"
#include "core_buffer_reader.h"
#include "core_memory.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_raster");

namespace tqacc {

struct CImage2DRaster::Impl {
  std::vector<tqmath::Vec<float, 2>>* m_pVector = nullptr;
  size_t m_szPixelSize = 0;
  CImage2D m_target;  // shares its pixels with the caller's image
  CImage2DWriter m_targetWriter;
  tqcore::CPODBufferWriter<tqmath::Vec<float, 2>> m_buffer;
  uint32_t m_uHasBuffer = 0;
};

CImage2DRaster::CImage2DRaster()
    : m_pImpl(new (std::nothrow) Impl), m_colour(tqcore::CHeapBuffer::Create(1024, 0, tqcore::CCoreTrace::Empty(), __LINE__)) {
  TQ_TRACE_SCOPE("tqacc::CImage2DRaster::CImage2DRaster");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  tqcore::CBufferWriter(m_colour).zeroize();
}

CImage2DRaster::~CImage2DRaster() { delete m_pImpl; }

void CImage2DRaster::setDestinationVector(std::vector<tqmath::Vec<float, 2>>& points) {
  TQ_TRACE_SCOPE("tqacc::CImage2DRaster::setDestinationVector");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_pVector = &points;
}

void CImage2DRaster::setTargetImage(CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::CImage2DRaster::setTargetImage");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_target = image;
  m_pImpl->m_targetWriter = CImage2DWriter(m_pImpl->m_target);
  m_pImpl->m_szPixelSize = PixelSize(m_pImpl->m_target.info().type, 1);
}

CImage2D CImage2DRaster::targetImage() const { return (m_pImpl == nullptr) ? CImage2D() : m_pImpl->m_target; }

void CImage2DRaster::setDestinationBuffer(tqcore::CPODBufferWriter<tqmath::Vec<float, 2>>& writer) {
  TQ_TRACE_SCOPE("tqacc::CImage2DRaster::setDestinationBuffer");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_buffer = writer;
  m_pImpl->m_uHasBuffer = 1;
}

void CImage2DRaster::setColorBytes(const unsigned char* data, uint64_t size) {
  TQ_TRACE_SCOPE("tqacc::CImage2DRaster::setColor");
  tqcore::CBufferWriter writer(m_colour);
  auto exp = writer.writeBytesAt(0, data, size);
  if (exp.isError()) TQ_BUG("exp.isError()", exp.error().message());
}

void CImage2DRaster::setPixel(int x, int y) {
  if (m_pImpl == nullptr) return;
  const tqmath::Vec<float, 2> point{static_cast<float>(x), static_cast<float>(y)};
  if (m_pImpl->m_pVector != nullptr) m_pImpl->m_pVector->push_back(point);
  if (m_pImpl->m_uHasBuffer != 0) {
    auto exp = m_pImpl->m_buffer.write(point);
    if (exp.isError()) {
      TQ_TRACE_SCOPE("tqacc::CImage2DRaster::setPixel");
      TQ_BUG("exp.isError()", exp.error().message());
    }
  }
  // Sign-extended: a negative coordinate falls far outside the image, the only clipping.
  unsigned char* pixel = m_pImpl->m_targetWriter.unsafeScanlineAt(static_cast<uint64_t>(static_cast<int64_t>(x)),
                                                                   static_cast<uint64_t>(static_cast<int64_t>(y)));
  if (nullptr == pixel) return;
  const size_t size = m_pImpl->m_szPixelSize < 1024 ? m_pImpl->m_szPixelSize : 1024;
  tqcore::CMemory::Copy(pixel, size, tqcore::CUnsafeBufferReader(m_colour).unsafeBytePtrAt(0), size);
}

void CImage2DRaster::setPixelAA(int, int, float) {}

void CImage2DRaster::drawLine(int x0, int y0, int x1, int y1) {
  // 64-bit error terms: the ends may lie anywhere in the 32-bit plane.
  const int64_t dx = std::llabs(int64_t(x1) - x0), dy = -std::llabs(int64_t(y1) - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int64_t err = dx + dy;
  for (;;) {
    setPixel(x0, y0);
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      if (x0 == x1) break;
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      if (y0 == y1) break;
      err += dx;
      y0 += sy;
    }
  }
}

void CImage2DRaster::drawCircle(int xm, int ym, int r) {
  int64_t x = -int64_t(r), y = 0, err = 2 - 2 * int64_t(r);
  do {
    setPixel(int(xm - x), int(ym + y));
    setPixel(int(xm - y), int(ym - x));
    setPixel(int(xm + x), int(ym - y));
    setPixel(int(xm + y), int(ym + x));
    const int64_t r2 = err;
    if (r2 <= y) err += ++y * 2 + 1;
    if (r2 > x || err > y) err += ++x * 2 + 1;
  } while (x < 0);
}

namespace {
// The four mirrored points of one ellipse step, in drawing order.
template <typename Emit>
void EllipseQuadrants(int xm, int ym, int64_t x, int64_t y, Emit emit) {
  emit(int(xm - x), int(ym + y));
  emit(int(xm + x), int(ym + y));
  emit(int(xm + x), int(ym - y));
  emit(int(xm - x), int(ym - y));
}
// The tip that finishes flat ellipses, whose main loop stops early.
template <typename Emit>
void EllipseTip(int64_t y, int64_t b, int xm, int ym, Emit emit) {
  while (y < b) {
    ++y;
    emit(xm, int(ym + y));
    emit(xm, int(ym - y));
  }
}
}  // namespace

void CImage2DRaster::drawEllipse(int xm, int ym, int a, int b) {
  const int64_t a2 = int64_t(a) * a, b2 = int64_t(b) * b;
  int64_t x = -int64_t(a), y = 0, err = x * (2 * b2 + x) + b2;
  do {
    EllipseQuadrants(xm, ym, x, y, [this](int px, int py) { setPixel(px, py); });
    const int64_t e2 = 2 * err;
    if (e2 >= (x * 2 + 1) * b2) err += (++x * 2 + 1) * b2;
    if (e2 <= (y * 2 + 1) * a2) err += (++y * 2 + 1) * a2;
  } while (x <= 0);
  EllipseTip(y, b, xm, ym, [this](int px, int py) { setPixel(px, py); });
}

void CImage2DRaster::drawOptimizedEllipse(int xm, int ym, int a, int b) {
  const int64_t a2 = int64_t(a) * a, b2 = int64_t(b) * b;
  int64_t x = -int64_t(a), y = 0, dx = (1 + 2 * x) * b2, dy = x * x, err = dx + dy;
  do {
    EllipseQuadrants(xm, ym, x, y, [this](int px, int py) { setPixel(px, py); });
    const int64_t e2 = 2 * err;
    if (e2 >= dx) {
      ++x;
      err += dx += 2 * b2;
    }
    if (e2 <= dy) {
      ++y;
      err += dy += 2 * a2;
    }
  } while (x <= 0);
  EllipseTip(y, b, xm, ym, [this](int px, int py) { setPixel(px, py); });
}

void CImage2DRaster::drawEllipseRect(int x0, int y0, int x1, int y1) {
  const int64_t a = std::llabs(int64_t(x1) - x0), b = std::llabs(int64_t(y1) - y0), b1 = b & 1;
  double dx = 4.0 * (1.0 - double(a)) * double(b) * double(b);
  double dy = double(4 * (b1 + 1) * a * a);
  double err = dx + dy + double(b1 * a * a);
  int64_t X0 = x0, X1 = x1, Y0 = y0, Y1 = y1;
  if (X0 > X1) {
    X0 = X1;
    X1 += a;
  }
  if (Y0 > Y1) Y0 = Y1;
  Y0 += (b + 1) / 2;
  Y1 = Y0 - b1;
  const int64_t a8 = 8 * a * a, b8 = 8 * b * b;
  do {
    setPixel(int(X1), int(Y0));
    setPixel(int(X0), int(Y0));
    setPixel(int(X0), int(Y1));
    setPixel(int(X1), int(Y1));
    const double e2 = 2 * err;
    if (e2 <= dy) {
      ++Y0;
      --Y1;
      err += dy += double(a8);
    }
    if (e2 >= dx || 2 * err > dy) {
      ++X0;
      --X1;
      err += dx += double(b8);
    }
  } while (X0 <= X1);
  while (Y0 - Y1 <= b) {
    setPixel(int(X0 - 1), int(Y0));
    setPixel(int(X1 + 1), int(Y0));
    setPixel(int(X0 - 1), int(Y1));
    setPixel(int(X1 + 1), int(Y1));
    ++Y0;
    --Y1;
  }
}

void CImage2DRaster::drawQuadBezierSeg(int x0, int y0, int x1, int y1, int x2, int y2) {
  int64_t sx = int64_t(x2) - x1, sy = int64_t(y2) - y1;
  int64_t xx = int64_t(x0) - x1, yy = int64_t(y0) - y1;
  double cur = double(xx * sy - yy * sx);
  if (sx * sx + sy * sy > xx * xx + yy * yy) {
    std::swap(x0, x2);
    std::swap(y0, y2);
    cur = -cur;
  }
  if (cur != 0) {
    sx = x0 < x2 ? 1 : -1;
    sy = y0 < y2 ? 1 : -1;
    xx = (int64_t(x0) + x2 - 2 * int64_t(x1)) * sx;
    yy = (int64_t(y0) + y2 - 2 * int64_t(y1)) * sy;
    int64_t xy = 2 * xx * yy;
    xx *= xx;
    yy *= yy;
    if (cur * double(sx * sy) < 0) {
      xx = -xx;
      yy = -yy;
      xy = -xy;
      cur = -cur;
    }
    double dx = 4.0 * double(sy) * cur * double(int64_t(x1) - x0) + double(xx) - double(xy);
    double dy = 4.0 * double(sx) * cur * double(int64_t(y0) - y1) + double(yy) - double(xy);
    xx += xx;
    yy += yy;
    double err = dx + dy + double(xy);
    do {
      setPixel(x0, y0);
      if (x0 == x2 && y0 == y2) return;
      const bool ystep = 2 * err < dx;
      if (2 * err > dy) {
        x0 += int(sx);
        dx -= double(xy);
        err += dy += double(yy);
      }
      if (ystep) {
        y0 += int(sy);
        dy -= double(xy);
        err += dx += double(xx);
      }
    } while (dy < 0 && dx > 0);
  }
  drawLine(x0, y0, x2, y2);
}

void CImage2DRaster::drawQuadBezier(int x0, int y0, int x1, int y1, int x2, int y2) {
  const auto rnd = [](double v) { return int(std::floor(v + 0.5)); };
  int64_t x = int64_t(x0) - x1, y = int64_t(y0) - y1;
  double t = double(x0) - 2.0 * x1 + x2, r;
  if (x * (int64_t(x2) - x1) > 0) {
    if (y * (int64_t(y2) - y1) > 0 && std::fabs((double(y0) - 2.0 * y1 + y2) / t * double(x)) > std::fabs(double(y))) {
      std::swap(x0, x2);
      std::swap(y0, y2);
      t = double(x0) - 2.0 * x1 + x2;
    }
    t = (double(x0) - x1) / t;
    r = (1 - t) * ((1 - t) * y0 + 2.0 * t * y1) + t * t * y2;
    t = (double(x0) * x2 - double(x1) * x1) * t / (double(x0) - x1);
    const int xc = rnd(t), yc = rnd(r);
    r = (double(y1) - y0) * (t - x0) / (double(x1) - x0) + y0;
    drawQuadBezierSeg(x0, y0, xc, rnd(r), xc, yc);
    r = (double(y1) - y2) * (t - x2) / (double(x1) - x2) + y2;
    x0 = xc;
    y0 = yc;
    x1 = xc;
    y1 = rnd(r);
  }
  if ((int64_t(y0) - y1) * (int64_t(y2) - y1) > 0) {
    t = (double(y0) - y1) / (double(y0) - 2.0 * y1 + y2);
    r = (1 - t) * ((1 - t) * x0 + 2.0 * t * x1) + t * t * x2;
    t = (double(y0) * y2 - double(y1) * y1) * t / (double(y0) - y1);
    const int xc = rnd(r), yc = rnd(t);
    r = (double(x1) - x0) * (t - y0) / (double(y1) - y0) + x0;
    drawQuadBezierSeg(x0, y0, rnd(r), yc, xc, yc);
    r = (double(x1) - x2) * (t - y2) / (double(y1) - y2) + x2;
    x0 = xc;
    y0 = yc;
    x1 = rnd(r);
    y1 = yc;
  }
  drawQuadBezierSeg(x0, y0, x1, y1, x2, y2);
}

void CImage2DRaster::drawShape(const CShape& shape) {
  std::vector<tqmath::Vec<uint64_t, 2>> vertices;
  shape.geometryImage2D(vertices);
  for (size_t i = 0; i + 1 < vertices.size(); ++i)
    drawLine(static_cast<int>(static_cast<uint32_t>(vertices[i].m_v[0])),
             static_cast<int>(static_cast<uint32_t>(vertices[i].m_v[1])),
             static_cast<int>(static_cast<uint32_t>(vertices[i + 1].m_v[0])),
             static_cast<int>(static_cast<uint32_t>(vertices[i + 1].m_v[1])));
}

}  // namespace tqacc
