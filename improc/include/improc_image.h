#pragma once
// The library's free image functions (global scope). They take single-layer images, check
// their arguments before creating anything, print one trace line on the console's output on
// entry, and return a new REAL32 image unless stated otherwise.
#include <cstdint>

#include "acc_image2d.h"
#include "core_expected.h"
#include "improc_export.h"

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
