#pragma once
// tqacc::Image2DToHelper<In, Out, W>: the conversion cell of one ordered pair of the sixteen
// matrix pixel types. to() converts the common top-left area of the input into the output
// pixel by pixel (PixelTo<In, Out, W>); a NIL output is first created in RAM with the
// input's size. Every instance is compiled once in the library; callers normally go through
// CImage2DUtility::Pixel2Pixel, which picks the cell by the two images' pixel types.
#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_pixel_types.h"
#include "core_expected.h"

namespace tqacc {

template <typename In, typename Out, typename W>
class Image2DToHelper {
 public:
  // "Bad input type !" when the input is not In, "Bad output type !" when an existing output
  // is not Out; nothing is written then.
  tqcore::CExpected<bool> to(const CImage2D& in, CImage2D& out);
};

namespace detail {
using ConversionCell = tqcore::CExpected<bool> (*)(const CImage2D&, CImage2D&);
// The cell of the pair (input type, output type); nullptr when the pair has none.
TQACC_API ConversionCell FindConversionCell(PixelType in, PixelType out);
}  // namespace detail

}  // namespace tqacc
