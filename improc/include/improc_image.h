#pragma once
// The library's free image functions (global scope). They take single-layer images, check
// their arguments before creating anything, print one trace line on the console's output on
// entry, and return a new REAL32 image unless stated otherwise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "core_expected.h"
#include "improc_export.h"

namespace tqmath {
template <typename T, std::size_t N>
struct Vec;
}

// One entry of a band list: the channel (0 = not used, 1 = red, 2 = green, 3 = blue) into which
// the dataset of the same rank (datasets in byte-wise ascending name order) is added. The value
// and the name only appear in trace lines; the 64-bit field is not read.
struct CBandInfo {
  float fValue = 0.0f;
  const char* pName = nullptr;
  uint64_t uReserved = 0;
  uint8_t uChannel = 0;
};

// A / B, B x A and A - B of two REAL32 images of one size, in single precision.
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageDiv(const tqacc::CImage2D& A, const tqacc::CImage2D& B);
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageMul(const tqacc::CImage2D& A, const tqacc::CImage2D& B);
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageSub(const tqacc::CImage2D& A, const tqacc::CImage2D& B);
// A += B on GRAY16 pixels, modulo 65536, in place; B must cover A.
TQIMPROC_API tqcore::CExpected<bool> ImageAccumG16(tqacc::CImage2D& A, const tqacc::CImage2D& B);

// c x (v - a) / (b - a) of every pixel (a maps to 0, b to c), evaluated as k x v - k x a.
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageRemapValue(const tqacc::CImage2D& in, float a, float b, float c);
// value where lo <= v <= hi, v elsewhere.
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageSetValue(const tqacc::CImage2D& in, float lo, float hi,
                                                             float value);
// 0 where v <= t, 1 elsewhere (NaN included).
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageThreshold(const tqacc::CImage2D& in, float t);

// The input centred on a zero square of side max(width, height) + pad (GRAY16 and REAL32).
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImagePad(const tqacc::CImage2D& in, uint64_t pad);
// A square GRAY16 image enlarged bilinearly by s >= 1 into a new REAL32 image of side
// ceil(width x s); s = 1 returns the input itself.
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageUpscale(const tqacc::CImage2D& in, float s);
// The same into the caller's REAL32 image of side ceil(width x s); s must be above 1.
TQIMPROC_API tqcore::CExpected<bool> ImageUpscaleOut(const tqacc::CImage2D& in, tqacc::CImage2D& out, float s);

// A width x height REAL32 image of one value; NIL (and an "E=" line on the console's error
// output) on failure.
TQIMPROC_API tqacc::CImage2D ImageFrom(uint64_t width, uint64_t height, float value);
// An independent copy of an image or sub-image; NIL (and an "E=" line) on failure.
TQIMPROC_API tqacc::CImage2D ImageCopy(const tqacc::CImage2D& in);
// Sobel gradient magnitude / 8 of a REAL32 image, stored one pixel up and left of the stencil's
// centre; the last four columns and lines are copies of the input.
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageDerivative(const tqacc::CImage2D& in);

// The input with every pixel strictly above (below) t set to 0; each such pixel's {column, line}
// is appended to found, line by line from the top. A REAL32 input only.
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageFindGreaterThan(
    const tqacc::CImage2D& in, float t, std::vector<tqmath::Vec<unsigned long long, 2>>& found);
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageFindLesserThan(
    const tqacc::CImage2D& in, float t, std::vector<tqmath::Vec<unsigned long long, 2>>& found);

// Second moments of square REAL32 matrices (one matrix row per line), every sum perturbed by
// 80000 and divided by n x n - 1: A x At, A x Bt, and an image filled with the variance of A.
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageCovariance(const tqacc::CImage2D& A);
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageCrossCovariance(const tqacc::CImage2D& A, const tqacc::CImage2D& B);
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageStdDevSquaredAsImage(const tqacc::CImage2D& A);

// (v - average) / (maximum - minimum) of every pixel (0 for a constant image), and v - average.
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageNormalize(const tqacc::CImage2D& in);
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageSubtractAverage(const tqacc::CImage2D& in);
// The 13 x 13 mean of every pixel's neighbourhood, positions outside the image counting as 0.
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageLowPassFilter(const tqacc::CImage2D& in);

// Fuses a GRAY16 low-resolution image with a high-resolution one on a common square grid
// (cropped to region x, y, width, height when both sides are non-zero): the normalised low image
// less the high image's normalised detail (the image less its low-pass). The last value is not read.
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageImprove(const tqacc::CImage2D& low, const tqacc::CImage2D& high,
                                                            const tqmath::Vec<unsigned int, 4>& region, uint64_t unused);

// A single band stretched between two percentiles of its histogram onto 0..255 (REAL32), the
// scale renderers divide by written to *scale when given; 8-bit colour images are equalised.
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageAdjustHistogram(const tqacc::CImage2D& in, float* scale,
                                                                    double lowPercent, double highPercent);
// The same rendered as a grey RGB24 picture.
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageAdjustForRGB(const tqacc::CImage2D& in, double lowPercent,
                                                                 double highPercent);
// Each channel of an RGBF32 image stretched between its minimum and maximum into RGB24.
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageRGBF32ToRGB(const tqacc::CImage2D& in);
// The RGB24 picture of a hierarchical-data file's datasets, each added into the channel its band
// list entry names and every channel averaged, then stretched.
TQIMPROC_API tqcore::CExpected<tqacc::CImage2D> ImageGenerateRGB(const std::string& path,
                                                                const std::vector<CBandInfo>& bands);
