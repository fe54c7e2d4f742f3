#pragma once
// tqacc::CPainter<T, Channel, Coord>: draws one colour into an image through a typed pixel
// writer. The colour becomes one pixel value by a fixed rule per pixel record (PaintValue);
// fillRect writes it into every pixel of a rectangle, which must lie inside the image: every
// failure is a bug report, nothing is clipped.
#include <cstdint>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_types.h"
#include "core_abort.h"
#include "core_trace.h"

namespace tqacc {

// RGB to HSI word: hue in tenths of a degree (red 0), saturation in percent, intensity the
// mean of the channels; every field truncated, a NaN field 0.
TQACC_API SPixelHSI PixelToHSI(uint8_t red, uint8_t green, uint8_t blue);

namespace detail {
template <typename C>
inline float SumF(const CGenericColor<C>& c) {
  // Each channel rounded to single precision first, then summed left to right.
  return ((static_cast<float>(c.red) + static_cast<float>(c.green)) + static_cast<float>(c.blue)) +
         static_cast<float>(c.alpha);
}
}  // namespace detail

// The pixel value that a colour gives for the record T.
template <typename T, typename C>
inline T PaintValue(const CGenericColor<C>& c) {
  T v{};
  if constexpr (std::is_same_v<T, SPixelNLayers<float, 4>>) {
    v.v[0] = static_cast<float>(c.red);
    v.v[1] = static_cast<float>(c.green);
    v.v[2] = static_cast<float>(c.blue);
    v.v[3] = static_cast<float>(c.alpha);
  } else if constexpr (std::is_same_v<T, SPixelABGR> || std::is_same_v<T, SPixelRGBA>) {
    v.px.com.btR = static_cast<uint8_t>(c.red);
    v.px.com.btG = static_cast<uint8_t>(c.green);
    v.px.com.btB = static_cast<uint8_t>(c.blue);
    v.px.com.btA = static_cast<uint8_t>(c.alpha);
  } else if constexpr (std::is_same_v<T, SPixelBGR24> || std::is_same_v<T, SPixelRGB24>) {
    v.btR = static_cast<uint8_t>(c.red);
    v.btG = static_cast<uint8_t>(c.green);
    v.btB = static_cast<uint8_t>(c.blue);
  } else if constexpr (std::is_same_v<T, SPixelRGB16>) {
    const auto word = static_cast<uint16_t>((unsigned(c.red) & 0x1Fu) | ((unsigned(c.green) & 0x1Fu) << 5) |
                                            (unsigned(c.blue) << 10));
    v.u2R = word & 0x1F;
    v.u2G = (word >> 5) & 0x1F;
    v.u2B = (word >> 10) & 0x3F;
  } else if constexpr (std::is_same_v<T, SPixelGray8>) {
    v.btPx = static_cast<uint8_t>((unsigned(c.red) + unsigned(c.green) + unsigned(c.blue)) / 3);
  } else if constexpr (std::is_same_v<T, SPixelGray16>) {
    v.u2Px = static_cast<uint16_t>((unsigned(c.red) + unsigned(c.green) + unsigned(c.blue)) / 3);
  } else if constexpr (std::is_same_v<T, SPixelHSI>) {
    v = PixelToHSI(static_cast<uint8_t>(c.red), static_cast<uint8_t>(c.green), static_cast<uint8_t>(c.blue));
  } else if constexpr (std::is_same_v<T, SPixelF32>) {
    v.f4Px = detail::SumF(c);
  } else if constexpr (std::is_same_v<T, SPixelF64>) {
    v.f8Px = static_cast<double>(detail::SumF(c));
  } else if constexpr (std::is_same_v<T, SPixelComplexF32>) {
    v.vPx.m_v[0] = static_cast<float>(c.red) + static_cast<float>(c.green);
    v.vPx.m_v[1] = static_cast<float>(c.blue) + static_cast<float>(c.alpha);
  } else if constexpr (std::is_same_v<T, SPixelComplexF64>) {
    v.vPx.m_v[0] = static_cast<double>(c.red) + static_cast<double>(c.green);
    v.vPx.m_v[1] = static_cast<double>(c.blue) + static_cast<double>(c.alpha);
  } else if constexpr (std::is_same_v<T, SPixelRGBF32>) {
    // The three colour channels, alpha dropped.
    v.vPx.m_v[0] = static_cast<float>(c.red);
    v.vPx.m_v[1] = static_cast<float>(c.green);
    v.vPx.m_v[2] = static_cast<float>(c.blue);
  } else {
    // Integer complex records: real = c0 + c1, imaginary = c2 + c3.
    using E = std::remove_reference_t<decltype(v.vPx.m_v[0])>;
    v.vPx.m_v[0] = static_cast<E>(unsigned(c.red) + unsigned(c.green));
    v.vPx.m_v[1] = static_cast<E>(unsigned(c.blue) + unsigned(c.alpha));
  }
  return v;
}

template <typename T, typename Channel, typename Coord>
class CPainter {
 public:
  // A writer of another pixel type (an unbound one included) is the bug "Type mismatch".
  explicit CPainter(const CImage2DPixelWriter<T>& pw);
  ~CPainter() = default;

  void setColor(const CGenericColor<Channel>& colour) { m_color = colour; }
  void fillRect(Coord x, Coord y, Coord w, Coord h);

 private:
  CImage2DPixelWriter<T> m_pw;
  CImage2D m_image;
  CGenericColor<Channel> m_color{};
};

template <typename T, typename Channel, typename Coord>
CPainter<T, Channel, Coord>::CPainter(const CImage2DPixelWriter<T>& pw) : m_pw(pw) {
  TQ_TRACE_MODULE("acc_image2d_painter");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CPainter", "CPainter");
  if (PixelTypeFor<T>() != m_pw.pixelType()) TQ_BUG("PixelTypeFor<T>() != pw.pixelType()", "Type mismatch");
}

template <typename T, typename Channel, typename Coord>
void CPainter<T, Channel, Coord>::fillRect(Coord x, Coord y, Coord w, Coord h) {
  TQ_TRACE_MODULE("acc_image2d_painter_inlines");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CPainter", "fillRect");
  if (0 == w) TQ_BUG("0 == w", "Rectangle with width 0 not allowed");
  if (0 == h) TQ_BUG("0 == h", "Rectangle with height 0 not allowed");
  if (0 == w || 0 == h) return;
  const T value = PaintValue<T>(m_color);
  for (Coord r = y; r < y + h; ++r) {
    auto expPix0 = m_pw.scanlineAt(x, r);
    auto expPix1 = m_pw.scanlineAt(x + w - 1, r);
    const bool e0 = expPix0.isError(), e1 = expPix1.isError();
    if (e0) TQ_BUG("expPix0.isError()", expPix0.error().message());
    if (e1) TQ_BUG("expPix1.isError()", expPix1.error().message());
    if (e0 || e1) return;
    T* p0 = expPix0.get();
    T* p1 = expPix1.get();
    if (nullptr == p0) TQ_BUG("nullptr == p0", "NULL starting pointer");
    if (nullptr == p1) TQ_BUG("nullptr == p1", "NULL ending pointer");
    if (nullptr == p0 || nullptr == p1) return;
    for (T* p = p0; p <= p1; ++p) *p = value;
  }
}

// The instances of the library (acc_image2d_painter.cpp).
#define TQACC_PAINTER_INSTANCES(X)                                                                        \
  X(SPixelABGR, unsigned char) X(SPixelBGR24, unsigned char) X(SPixelRGB24, unsigned char)                \
  X(SPixelRGBA, unsigned char) X(SPixelRGB16, unsigned char) X(SPixelGray8, unsigned char)                \
  X(SPixelGray16, unsigned char) X(SPixelF32, unsigned char) X(SPixelF32, float)                          \
  X(SPixelF64, unsigned char) X(SPixelF64, double) X(SPixelComplexF32, unsigned char)                     \
  X(SPixelComplexF32, float) X(SPixelComplexF64, unsigned char) X(SPixelComplexF64, double)               \
  X(SPixelComplexI16, unsigned char) X(SPixelComplexU16, unsigned char) X(SPixelComplexI32, unsigned char) \
  X(SPixelComplexU32, unsigned char) X(SPixelRGBF32, unsigned char) X(SPixelRGBF32, float)                 \
  X(SPixelHSI, unsigned char) X(detail::SPixelCH4F32, float)

#define TQACC_EXTERN_PAINTER(T, C) extern template class TQACC_API CPainter<T, C, uint64_t>;
TQACC_PAINTER_INSTANCES(TQACC_EXTERN_PAINTER)
#undef TQACC_EXTERN_PAINTER

}  // namespace tqacc
