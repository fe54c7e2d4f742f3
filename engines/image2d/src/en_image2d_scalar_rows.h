#pragma once
// The rows of a per-type scalar family, one group per sub-registrar in the order of the
// registration table: TQ_EN_IMAGE2D_SCALAR_<GROUP>(FAMILY, Callable) lists
// Row("IMAGE2D::SCALAR_<FAMILY>_<TYPE>", &Callable<record>) for the group's types.
#include "acc_pixel_types.h"
#include "en_image2d_rows.h"

#define TQ_EN_IMAGE2D_SCALAR_ROW(family, fn, type, P) \
  ::tq_en_image2d::Row("IMAGE2D::SCALAR_" #family "_" #type, &fn<::tqacc::P>)
#define TQ_EN_IMAGE2D_SCALAR_REAL(f, fn) \
  TQ_EN_IMAGE2D_SCALAR_ROW(f, fn, REAL32, SPixelF32), TQ_EN_IMAGE2D_SCALAR_ROW(f, fn, REAL64, SPixelF64)
#define TQ_EN_IMAGE2D_SCALAR_GRAY(f, fn) \
  TQ_EN_IMAGE2D_SCALAR_ROW(f, fn, GRAY8, SPixelGray8), TQ_EN_IMAGE2D_SCALAR_ROW(f, fn, GRAY16, SPixelGray16)
#define TQ_EN_IMAGE2D_SCALAR_CPX(f, fn)                                                                           \
  TQ_EN_IMAGE2D_SCALAR_ROW(f, fn, CPXI16, SPixelComplexI16), TQ_EN_IMAGE2D_SCALAR_ROW(f, fn, CPXU16, SPixelComplexU16), \
      TQ_EN_IMAGE2D_SCALAR_ROW(f, fn, CPXI32, SPixelComplexI32),                                                  \
      TQ_EN_IMAGE2D_SCALAR_ROW(f, fn, CPXU32, SPixelComplexU32),                                                  \
      TQ_EN_IMAGE2D_SCALAR_ROW(f, fn, CPXF32, SPixelComplexF32), TQ_EN_IMAGE2D_SCALAR_ROW(f, fn, CPXF64, SPixelComplexF64)
#define TQ_EN_IMAGE2D_SCALAR_RGB(f, fn)                                                                               \
  TQ_EN_IMAGE2D_SCALAR_ROW(f, fn, RGB16, SPixelRGB16), TQ_EN_IMAGE2D_SCALAR_ROW(f, fn, RGB24, SPixelRGB24),             \
      TQ_EN_IMAGE2D_SCALAR_ROW(f, fn, BGR24, SPixelBGR24), TQ_EN_IMAGE2D_SCALAR_ROW(f, fn, RGBA, SPixelRGBA),             \
      TQ_EN_IMAGE2D_SCALAR_ROW(f, fn, ABGR, SPixelABGR)

// The four sub-registrars of a family, the group registrar that calls them in table order and
// the one remover that takes all fifteen out in the order they were added.
#define TQ_EN_IMAGE2D_SCALAR_FAMILY(x, FAMILY, fn)                                                        \
  TQ_EN_IMAGE2D_REGISTRAR(x##_real, TQ_EN_IMAGE2D_SCALAR_REAL(FAMILY, fn))                              \
  TQ_EN_IMAGE2D_REGISTRAR(x##_gray, TQ_EN_IMAGE2D_SCALAR_GRAY(FAMILY, fn))                              \
  TQ_EN_IMAGE2D_REGISTRAR(x##_cpx, TQ_EN_IMAGE2D_SCALAR_CPX(FAMILY, fn))                                \
  TQ_EN_IMAGE2D_REGISTRAR(x##_rgb, TQ_EN_IMAGE2D_SCALAR_RGB(FAMILY, fn))                                \
  void fastlet_##x() {                                                                                    \
    fastlet_##x##_real();                                                                                 \
    fastlet_##x##_gray();                                                                                 \
    fastlet_##x##_cpx();                                                                                  \
    fastlet_##x##_rgb();                                                                                  \
  }                                                                                                       \
  TQ_EN_IMAGE2D_REMOVER(x, TQ_EN_IMAGE2D_SCALAR_REAL(FAMILY, fn), TQ_EN_IMAGE2D_SCALAR_GRAY(FAMILY, fn), \
                        TQ_EN_IMAGE2D_SCALAR_CPX(FAMILY, fn), TQ_EN_IMAGE2D_SCALAR_RGB(FAMILY, fn))
