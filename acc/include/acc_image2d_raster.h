#pragma once
// tqacc::CImage2DRaster: turns lines, circles, ellipses, quadratic Bezier curves and shape
// outlines into pixel positions (integer error-term stepping, no anti-aliasing), appended in
// drawing order to a caller's vector and/or point buffer. Coordinates are signed 32-bit
// (x the column, y the row); positions outside any image are still delivered.
#include <cstdint>
#include <vector>

#include "acc_export.h"
#include "acc_image2d.h"
#include "core_buffer_heap.h"
#include "core_buffer_pod_writer.h"
#include "math_vec_inlines.h"

namespace tqacc {

class CShape;

class TQACC_API CImage2DRaster {
 public:
  CImage2DRaster();
  CImage2DRaster(const CImage2DRaster&) = delete;
  CImage2DRaster& operator=(const CImage2DRaster&) = delete;
  ~CImage2DRaster();

  // Drawn positions inside the target image receive the colour bytes (the pixel size of its
  // type); positions outside it are only delivered to the vector and the buffer.
  void setTargetImage(CImage2D& image);
  CImage2D targetImage() const;
  // Every drawn position is appended to the vector (which must outlive the drawing).
  void setDestinationVector(std::vector<tqmath::Vec<float, 2>>& points);
  // Every drawn position is appended to the writer's buffer; a position that does not fit is
  // the bug "exp.isError()" and nothing is written past the buffer.
  void setDestinationBuffer(tqcore::CPODBufferWriter<tqmath::Vec<float, 2>>& writer);
  // The raw bytes of one pixel in the target's layout (at most the 1024 bytes of the colour
  // buffer are kept).
  template <typename T>
  void setColor(const T& value) {
    setColorBytes(reinterpret_cast<const unsigned char*>(&value), sizeof(T));
  }

  void setPixel(int x, int y);
  void setPixelAA(int x, int y, float coverage);  // has no effect
  void drawLine(int x0, int y0, int x1, int y1);
  void drawCircle(int xm, int ym, int r);
  void drawEllipse(int xm, int ym, int a, int b);
  void drawOptimizedEllipse(int xm, int ym, int a, int b);
  void drawEllipseRect(int x0, int y0, int x1, int y1);
  void drawQuadBezierSeg(int x0, int y0, int x1, int y1, int x2, int y2);
  void drawQuadBezier(int x0, int y0, int x1, int y1, int x2, int y2);
  // Lines between consecutive vertices of the pixel outline; the last vertex is not joined to
  // the first.
  void drawShape(const CShape& shape);

 private:
  void setColorBytes(const unsigned char* data, uint64_t size);
  struct Impl;
  Impl* m_pImpl;
  tqcore::CHeapBuffer m_colour;
};

}  // namespace tqacc
