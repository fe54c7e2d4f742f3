#pragma once
// The pixel vocabulary of every image and engine: the type codes with their names, sizes and
// sample descriptions, the classification queries, and the packed records through which typed
// code reads and writes the pixels of each interleaved type.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "acc_export.h"
#include "math_vec_inlines.h"

namespace tqacc {

// Stored in one byte of every image info record and exchanged between processes: the codes
// are fixed (REAL64 is 15, CPXF64 14).
enum PixelType : uint8_t {
  UNDEF = 0,
  RGB16 = 1,
  GRAY8 = 2,
  GRAY16 = 3,
  RGB24 = 4,
  BGR24 = 5,
  RGBA = 6,
  ABGR = 7,
  REAL32 = 8,
  CPXF32 = 9,
  CPXI16 = 10,
  CPXU16 = 11,
  CPXI32 = 12,
  CPXU32 = 13,
  CPXF64 = 14,
  REAL64 = 15,
  RGBF32 = 16,
  CH4F32 = 17,
  LYNU08 = 18,
  LYNU16 = 19,
  LYNF32 = 20,
  HSI = 21,
};

// Records: plain, trivially copyable, packed so that an image row is an array of them.
struct SPixelGray8 {
  uint8_t btPx;
};
struct SPixelGray16 {
  uint16_t u2Px;
};
// Blue has the six bits: red and green range 0-31, blue 0-63.
struct SPixelRGB16 {
  uint16_t u2R : 5;
  uint16_t u2G : 5;
  uint16_t u2B : 6;
};
struct SPixelRGB24 {
  uint8_t btR, btG, btB;
};
struct SPixelBGR24 {
  uint8_t btB, btG, btR;
};
// As one little-endian word red is the least significant byte, alpha the most significant.
struct SPixelRGBA {
  union {
    struct {
      uint8_t btR, btG, btB, btA;
    } com;
    uint32_t u4Word;
  } px;
};
// As one little-endian word alpha is the least significant byte, red the most significant.
struct SPixelABGR {
  union {
    struct {
      uint8_t btA, btB, btG, btR;
    } com;
    uint32_t u4Word;
  } px;
};
struct SPixelF32 {
  float f4Px;
};
struct SPixelF64 {
  double f8Px;
};
// Element 0 is the real part, element 1 the imaginary part.
struct SPixelComplexF32 {
  tqmath::Vec<float, 2> vPx;
};
struct SPixelComplexF64 {
  tqmath::Vec<double, 2> vPx;
};
struct SPixelComplexI16 {
  tqmath::Vec<int16_t, 2> vPx;
};
struct SPixelComplexU16 {
  tqmath::Vec<uint16_t, 2> vPx;
};
struct SPixelComplexI32 {
  tqmath::Vec<int32_t, 2> vPx;
};
struct SPixelComplexU32 {
  tqmath::Vec<uint32_t, 2> vPx;
};
// Red, green, blue.
struct SPixelRGBF32 {
  tqmath::Vec<float, 3> vPx;
};
// Hue in tenths of a degree, saturation in hundredths, intensity in steps of 1/255; the spare
// bits are kept by copies and read by nobody.
struct SPixelHSI {
  uint32_t u4H : 12;
  uint32_t u4S : 7;
  uint32_t u4I : 8;
  uint32_t u4Spare : 5;
};
// One float per layer, layers side by side (CH4F32 for N = 4).
template <typename T, std::size_t N>
struct SPixelNLayers {
  T v[N];
};

// The colour of clearing operations and painter fills.
template <typename T>
struct CGenericColor {
  T red;
  T green;
  T blue;
  T alpha;
};

// One pixel of any record, copied as a whole.
union UGenericPixel {
  SPixelGray8 gray8;
  SPixelGray16 gray16;
  SPixelRGB16 rgb16;
  SPixelRGB24 rgb24;
  SPixelBGR24 bgr24;
  SPixelRGBA rgba;
  SPixelABGR abgr;
  SPixelF32 f32;
  SPixelF64 f64;
  SPixelComplexF32 cpxF32;
  SPixelComplexF64 cpxF64;
  SPixelComplexI16 cpxI16;
  SPixelComplexU16 cpxU16;
  SPixelComplexI32 cpxI32;
  SPixelComplexU32 cpxU32;
  SPixelRGBF32 rgbF32;
  SPixelHSI hsi;
  SPixelNLayers<float, 4> ch4F32;
  uint8_t bytes[16];
};

// The description of one pixel given by the pixel queries.
struct SPixelQueryOut {
  double f8Value;      // the value, the real part, or the intensity of colour pixels
  double f8Imag;       // the imaginary part, 0 for the other types
  uint32_t u4Complex : 1;
  uint32_t u4NotFinite : 1;
  uint32_t u4Reserved : 30;
  uint8_t btR, btG, btB, btA;
  double f8Intensity;
};

// Sample description of a type.
struct PixelTypeInfo {
  const char* szType;  // "undefined", "integer8", "integer16", "integer32", "float32", "float64"
  int32_t iRank;
  int32_t iSigned;
  uint64_t u8Size;     // 0 for UNDEF and the layered types
};

// Statistics records: fixed widths, filled by no operation yet.
struct SPixelRGBAStats {
  uint8_t btMinR, btMinG, btMinB, btMinA, btMaxR, btMaxG, btMaxB, btMaxA;
  uint32_t u4Count;
  uint32_t u4Reserved;
};
struct SPixelComplexStats {
  SPixelComplexF64 vMin;
  SPixelComplexF64 vMax;
  SPixelComplexF64 vMean;
};

struct SDispatch {
  static constexpr uint64_t kDIMENSION_MAX = 3;
  uint64_t u8Global[3];
  uint64_t u8Local[3];
  uint64_t u8Offset[3];
  uint64_t u8Dimensions;
};

// Name text of the code; "UNKNOWN" above 21.
TQACC_API const char* PixelTypeToString(PixelType type);
// Exact, case-sensitive match of a name; UNDEF for any other text. name must not be null.
TQACC_API PixelType PixelTypeFromString(const char* name);
// Bytes per pixel; the layered types give layers x 1, 2 or 4 (32-bit arithmetic).
TQACC_API uint64_t PixelSize(PixelType type, uint32_t layers);
// The multi-layer types (LYNU08, LYNU16, LYNF32), whose depth the type does not fix.
inline bool IsLayeredType(PixelType type) { return type == LYNU08 || type == LYNU16 || type == LYNF32; }
// The per-layer type of a layered type; other known types unchanged; UNDEF otherwise.
TQACC_API PixelType PixelTypeForLYN(PixelType type);
// Fills info from the table; a code above 21 leaves it as it was.
TQACC_API void PixelTypeToTypeInfo(PixelType type, PixelTypeInfo& info);
TQACC_API bool IsImageComplex(PixelType type);
// True for the colour types, writing component type and channel count through the non-null
// pointers (UNDEF and 0 for every other type).
TQACC_API bool IsImageRGB(PixelType type, PixelType* component, uint8_t* channels);
// Replaces the list with the 21 pairs of codes 1 to 21; returns 21.
TQACC_API uint64_t EnumeratePixelTypes(std::vector<std::pair<PixelType, std::string>>& list);
// Compares the two pixels as little-endian words: alpha is the most significant key.
TQACC_API bool operator<(const SPixelRGBA& a, const SPixelRGBA& b);

static_assert(sizeof(SPixelGray8) == 1 && sizeof(SPixelGray16) == 2 && sizeof(SPixelRGB16) == 2);
static_assert(sizeof(SPixelRGB24) == 3 && sizeof(SPixelBGR24) == 3 && sizeof(SPixelRGBA) == 4);
static_assert(sizeof(SPixelABGR) == 4 && sizeof(SPixelF32) == 4 && sizeof(SPixelF64) == 8);
static_assert(sizeof(SPixelComplexF32) == 8 && sizeof(SPixelComplexF64) == 16 && sizeof(SPixelComplexI16) == 4);
static_assert(sizeof(SPixelComplexU16) == 4 && sizeof(SPixelComplexI32) == 8 && sizeof(SPixelComplexU32) == 8);
static_assert(sizeof(SPixelRGBF32) == 12 && sizeof(SPixelHSI) == 4 && sizeof(SPixelNLayers<float, 4>) == 16);
static_assert(sizeof(UGenericPixel) == 16 && sizeof(CGenericColor<double>) == 32);

}  // namespace tqacc
