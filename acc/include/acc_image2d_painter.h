#pragma once
// tqacc::CPainter<T, Channel, Coord>: draws one colour into an image through a typed pixel
// writer. The colour becomes one pixel value by a fixed rule per pixel record (PaintValue);
// fillRect and the lines write it into pixels that must lie inside the image (every failure
// is a bug report, nothing is clipped); drawText clips its glyphs to the image; drawImage
// places another image, cut at the right and bottom edges.
#include <algorithm>
#include <cstdint>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_types.h"
#include "core_abort.h"
#include "core_byte_string.h"
#include "core_expected.h"
#include "core_trace.h"

namespace tqacc {

// 128 glyphs of 8 rows; row r of glyph g is one byte whose bit c (bit 0 the leftmost) marks a
// set pixel in column c. Codes 0 to 31 and 127 are empty.
TQACC_API extern const unsigned char gFont8x8Basic[128][8];

// RGB to HSI word: hue in tenths of a degree (red 0), saturation in percent, intensity the
// mean of the channels; every field truncated, a NaN field 0. The colour records give their
// own red, green and blue (alpha takes no part).
TQACC_API SPixelHSI PixelToHSI(uint8_t red, uint8_t green, uint8_t blue);
TQACC_API SPixelHSI PixelToHSI(const SPixelRGB24& p);
TQACC_API SPixelHSI PixelToHSI(const SPixelBGR24& p);
TQACC_API SPixelHSI PixelToHSI(const SPixelRGBA& p);
TQACC_API SPixelHSI PixelToHSI(const SPixelABGR& p);
// HSI word back to RGB24 with the intensity raised by intensityOffset (0 to 255 scale); the
// channels are truncated and wrap (no clamping); a hue of 3600 or more gives black.
TQACC_API SPixelRGB24 PixelFromHSI(const SPixelHSI& hsi, double intensityOffset);

namespace detail {
// A new RAM image of the pixel type `type` holding `image` converted through the conversion
// matrix (the painter's drawImage of a source of another type).
TQACC_API tqcore::CExpected<CImage2D> PainterConverted(const CImage2D& image, PixelType type);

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
  using Position = tqmath::Vec<Coord, 2>;

  // A writer of another pixel type (an unbound one included) is the bug "Type mismatch".
  explicit CPainter(const CImage2DPixelWriter<T>& pw);
  // Binds a writer to the image and keeps a handle to it; the image must outlive the painter.
  explicit CPainter(CImage2D& image);
  ~CPainter() = default;

  void setColor(const CGenericColor<Channel>& colour) { m_color = colour; }
  // The w x h rectangle whose top-left pixel is (x, y).
  void fillRect(Coord x, Coord y, Coord w, Coord h);
  // `length` pixels of row y from column x to the right; 0 paints nothing.
  void drawHLine(Coord x, Coord y, Coord length);
  // `length` pixels of column x from row y downwards; 0 paints nothing.
  void drawVLine(Coord x, Coord y, Coord length);
  // n characters of text (n = 0: up to its terminating zero) with the top-left corner of the
  // first at position (column, row); character k fills the 8 x 8 cell at column x + 10 k with
  // its glyph's set pixels. Glyph pixels outside the image are skipped.
  void drawText(const Position& position, const char* text, Coord n = 0);
  // Places image with its top-left pixel at vpos, cut to the painter's image; a source of
  // another pixel type is converted first.
  void drawImage(const CImage2D& image, const Position& vpos);

 private:
  void checkType();
  // Pixels x to x + w - 1 of row y; false after a bug report.
  bool paintRow(Coord x, Coord y, Coord w, const T& value, const tqcore::CCoreTrace& ___ct);

  CImage2DPixelWriter<T> m_pw;
  CImage2D m_image;
  CGenericColor<Channel> m_color{};
};

template <typename T, typename Channel, typename Coord>
CPainter<T, Channel, Coord>::CPainter(const CImage2DPixelWriter<T>& pw) : m_pw(pw) {
  checkType();
}

template <typename T, typename Channel, typename Coord>
CPainter<T, Channel, Coord>::CPainter(CImage2D& image) : m_pw(image), m_image(image) {
  checkType();
}

template <typename T, typename Channel, typename Coord>
void CPainter<T, Channel, Coord>::checkType() {
  TQ_TRACE_MODULE("acc_image2d_painter");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CPainter", "CPainter");
  if (PixelTypeFor<T>() != m_pw.pixelType()) TQ_BUG("PixelTypeFor<T>() != pw.pixelType()", "Type mismatch");
}

template <typename T, typename Channel, typename Coord>
bool CPainter<T, Channel, Coord>::paintRow(Coord x, Coord y, Coord w, const T& value,
                                           const tqcore::CCoreTrace& ___ct) {
  auto expPix0 = m_pw.scanlineAt(x, y);
  auto expPix1 = m_pw.scanlineAt(x + w - 1, y);
  const bool e0 = expPix0.isError(), e1 = expPix1.isError();
  if (e0) TQ_BUG("expPix0.isError()", expPix0.error().message());
  if (e1) TQ_BUG("expPix1.isError()", expPix1.error().message());
  if (e0 || e1) return false;
  T* p0 = expPix0.get();
  T* p1 = expPix1.get();
  if (nullptr == p0) TQ_BUG("nullptr == p0", "NULL starting pointer");
  if (nullptr == p1) TQ_BUG("nullptr == p1", "NULL ending pointer");
  if (nullptr == p0 || nullptr == p1) return false;
  std::fill(p0, p1 + 1, value);
  return true;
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
    if (!paintRow(x, r, w, value, ___ct)) return;
  }
}

template <typename T, typename Channel, typename Coord>
void CPainter<T, Channel, Coord>::drawHLine(Coord x, Coord y, Coord length) {
  TQ_TRACE_MODULE("acc_image2d_painter_inlines");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CPainter", "drawHLine");
  if (0 == length) return;
  (void)paintRow(x, y, length, PaintValue<T>(m_color), ___ct);
}

template <typename T, typename Channel, typename Coord>
void CPainter<T, Channel, Coord>::drawVLine(Coord x, Coord y, Coord length) {
  TQ_TRACE_MODULE("acc_image2d_painter_inlines");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CPainter", "drawVLine");
  const T value = PaintValue<T>(m_color);
  for (Coord i = y; i < y + length; ++i) {
    auto expPix0 = m_pw.scanlineAt(x, i);
    if (expPix0.isError()) {
      TQ_BUG("expPix0.isError()", expPix0.error().message());
      return;
    }
    T* p = expPix0.get();
    if (nullptr == p) {
      TQ_BUG("nullptr == p", "NULL pixel pointer");
      return;
    }
    *p = value;
  }
}

template <typename T, typename Channel, typename Coord>
void CPainter<T, Channel, Coord>::drawText(const Position& position, const char* text, Coord n) {
  TQ_TRACE_MODULE("acc_image2d_painter_inlines");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CPainter", "drawText");
  if (nullptr == text) return;
  if (0 == n) n = tqcore::CByteString::Length(text, -1);
  const T value = PaintValue<T>(m_color);
  const Coord width = m_pw.widthInPixel(), height = m_pw.heightInPixel();
  const Coord x = position.x(), y = position.y();
  // Every glyph row is addressed on its own, so nothing lands outside its cell: a row below
  // the image, a cell past the right edge or the columns of a cell beyond it are skipped.
  for (Coord k = 0; k < n; ++k) {
    if (x >= width || k >= (width - x + 9) / 10) break;
    const Coord cx = x + 10 * k;
    const Coord columns = (width - cx < 8) ? width - cx : 8;
    const unsigned char* glyph = gFont8x8Basic[static_cast<unsigned char>(text[k]) & 0x7F];
    for (Coord r = 0; r < 8 && r < height && y < height - r; ++r) {
      if (0 == glyph[r]) continue;
      auto expPix0 = m_pw.scanlineAt(cx, y + r);
      if (expPix0.isError()) {
        TQ_BUG("expPix0.isError()", expPix0.error().message());
        return;
      }
      T* pPixel = expPix0.get();
      if (nullptr == pPixel) {
        TQ_BUG("nullptr == pPixel", "NULL pixel pointer");
        return;
      }
      for (Coord c = 0; c < columns; ++c) {
        if ((glyph[r] >> c) & 1u) pPixel[c] = value;
      }
    }
  }
}

template <typename T, typename Channel, typename Coord>
void CPainter<T, Channel, Coord>::drawImage(const CImage2D& image, const Position& vpos) {
  TQ_TRACE_MODULE("acc_image2d_painter_inlines");
  TQ_TRACE_SCOPE_TEMPLATE("tqacc::CPainter", "drawImage");
  const Coord width = m_pw.widthInPixel(), height = m_pw.heightInPixel();
  if (vpos.x() >= width) {
    TQ_BUG("vpos.x() >= m_pw.widthInPixel()", "x out of range");
    return;
  }
  if (vpos.y() >= height) {
    TQ_BUG("vpos.y() >= m_pw.heightInPixel()", "y out of range");
    return;
  }
  const Coord iw = image.info().szWidthInPixel, ih = image.info().szHeightInPixel;
  const Coord w = (iw < width - vpos.x()) ? iw : width - vpos.x();
  const Coord h = (ih < height - vpos.y()) ? ih : height - vpos.y();
  CImage2D source = image;
  if (image.info().type != PixelTypeFor<T>()) {
    tqcore::CExpected<CImage2D> exp = detail::PainterConverted(image, PixelTypeFor<T>());
    if (exp.isError()) {
      TQ_BUG("exp.isError()", exp.error().message());
      return;
    }
    source = exp.get();
  }
  CImage2DPixelReader<T> reader(source);
  for (Coord i = 0; i < h; ++i) {
    auto expO = m_pw.scanlineAt(vpos.x(), vpos.y() + i);
    if (expO.isError()) {
      TQ_BUG("exp.isError()", expO.error().message());
      return;
    }
    auto expI = reader.scanlineAt(0, i);
    if (expI.isError()) {
      TQ_BUG("exp.isError()", expI.error().message());
      return;
    }
    T* p_o = expO.get();
    const T* p_i = expI.get();
    if (nullptr == p_o) {
      TQ_BUG("nullptr == p_o", "output pointer is NULL");
      return;
    }
    if (nullptr == p_i) {
      TQ_BUG("nullptr == p_i", "input pointer is NULL");
      return;
    }
    for (Coord c = 0; c < w; ++c) p_o[c] = p_i[c];
  }
}

// The instances of the library, in three groups compiled apart (acc_image2d_painter.cpp,
// acc_image2d_painter_real.cpp, acc_image2d_painter_complex.cpp).
#define TQACC_PAINTER_INSTANCES_COLOUR(X)                                                         \
  X(SPixelABGR, unsigned char) X(SPixelBGR24, unsigned char) X(SPixelRGB24, unsigned char)        \
  X(SPixelRGBA, unsigned char) X(SPixelRGB16, unsigned char) X(SPixelGray8, unsigned char)        \
  X(SPixelGray16, unsigned char) X(SPixelGray16, unsigned short) X(SPixelHSI, unsigned char)
#define TQACC_PAINTER_INSTANCES_REAL(X)                                                           \
  X(SPixelF32, unsigned char) X(SPixelF32, float) X(SPixelF64, unsigned char) X(SPixelF64, double) \
  X(SPixelRGBF32, unsigned char) X(SPixelRGBF32, float) X(detail::SPixelCH4F32, float)
#define TQACC_PAINTER_INSTANCES_COMPLEX(X)                                                              \
  X(SPixelComplexF32, unsigned char) X(SPixelComplexF32, float) X(SPixelComplexF64, unsigned char)      \
  X(SPixelComplexF64, double) X(SPixelComplexI16, unsigned char) X(SPixelComplexU16, unsigned char)     \
  X(SPixelComplexI32, unsigned char) X(SPixelComplexU32, unsigned char)
#define TQACC_PAINTER_INSTANCES(X) \
  TQACC_PAINTER_INSTANCES_COLOUR(X) TQACC_PAINTER_INSTANCES_REAL(X) TQACC_PAINTER_INSTANCES_COMPLEX(X)

#define TQACC_EXTERN_PAINTER(T, C) extern template class TQACC_API CPainter<T, C, uint64_t>;
TQACC_PAINTER_INSTANCES(TQACC_EXTERN_PAINTER)
#undef TQACC_EXTERN_PAINTER

}  // namespace tqacc
