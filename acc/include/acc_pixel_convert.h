#pragma once
// Per-pixel conversion between the sixteen matrix pixel types. A pixel is reduced to one
// working scalar of type W (PixelToScalar<P, W>) and the output pixel is built from it
// (PixelFromScalar<P>); PixelTo<In, Out, W> composes the two, except for the pairs that move
// colour channels by name or take the luminance. Nothing saturates: integer results keep their
// low bits, and a float reaches an integer only through T32 / T64, which turn NaN and
// out-of-range values into the lowest integer (whose low bits are all 0).
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "acc_pixel_components.h"
#include "acc_pixel_types.h"

namespace tqacc {

// Truncation toward zero to 32 / 64 signed bits; NaN and values outside the range give the
// lowest value of the range.
inline int32_t T32(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(x);
}
inline int64_t T64(double x) {
  if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(x);
}
inline uint8_t Low8(int64_t v) { return static_cast<uint8_t>(static_cast<uint64_t>(v)); }
inline uint16_t Low16(int64_t v) { return static_cast<uint16_t>(static_cast<uint64_t>(v)); }
inline uint32_t Low32(int64_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v)); }

namespace detail {

template <typename W>
inline W FromFloat(double v) {
  if constexpr (std::is_same_v<W, unsigned char>) return Low8(T32(v));
  else if constexpr (std::is_same_v<W, unsigned short>) return Low16(T32(v));
  else if constexpr (std::is_same_v<W, unsigned int>) return Low32(T64(v));
  else return static_cast<W>(v);
}

// An integer sample v (taken as its two's-complement bits) as each working type; float and
// double round the integer value itself.
template <typename W, typename I>
inline W FromInteger(I v) {
  if constexpr (std::is_floating_point_v<W>) return static_cast<W>(v);
  else return static_cast<W>(static_cast<uint64_t>(static_cast<int64_t>(v)));
}

// Exact re^2 + im^2 of an integer complex pixel, its square root in double precision.
template <typename P>
inline double IntegerModulus(const P& p) {
  const __int128 re = p.vPx.m_v[0], im = p.vPx.m_v[1];
  const unsigned __int128 sum = static_cast<unsigned __int128>(re * re) + static_cast<unsigned __int128>(im * im);
  return std::sqrt(static_cast<double>(sum));
}

inline uint32_t Rgb32(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// Luminance of 8-bit channels on 0..1: ((G wG / 255) + (R wR / 255)) + (B wB / 255), single precision.
inline float Luminance255(uint8_t r, uint8_t g, uint8_t b) {
  return ((static_cast<float>(g) * kWeightG / 255.0f) + (static_cast<float>(r) * kWeightR / 255.0f)) +
         (static_cast<float>(b) * kWeightB / 255.0f);
}

template <typename P>
constexpr bool kIsByteColour = std::is_same_v<P, SPixelRGB24> || std::is_same_v<P, SPixelBGR24> ||
                               std::is_same_v<P, SPixelRGBA> || std::is_same_v<P, SPixelABGR>;
template <typename P>
constexpr bool kIsWordColour = std::is_same_v<P, SPixelRGBA> || std::is_same_v<P, SPixelABGR>;

struct SRgba {
  uint8_t r, g, b, a;
};
template <typename P>
inline SRgba ChannelsOf(const P& p) {
  if constexpr (kIsWordColour<P>) return {p.px.com.btR, p.px.com.btG, p.px.com.btB, p.px.com.btA};
  else return {p.btR, p.btG, p.btB, 255};
}
template <typename P>
inline P FromChannels(const SRgba& c) {
  P out{};
  if constexpr (kIsWordColour<P>) {
    out.px.com.btR = c.r;
    out.px.com.btG = c.g;
    out.px.com.btB = c.b;
    out.px.com.btA = c.a;
  } else {
    out.btR = c.r;
    out.btG = c.g;
    out.btB = c.b;
  }
  return out;
}

}  // namespace detail

// The working scalar of a pixel.
template <typename P, typename W>
inline W PixelToScalar(const P& p) {
  if constexpr (detail::kIsWordColour<P>) {
    return detail::FromInteger<W>(p.px.u4Word);
  } else if constexpr (std::is_same_v<P, SPixelRGB24> || std::is_same_v<P, SPixelBGR24>) {
    return detail::FromInteger<W>(detail::Rgb32(p.btR, p.btG, p.btB));
  } else if constexpr (std::is_same_v<P, SPixelRGB16>) {
    if constexpr (std::is_same_v<W, unsigned char>) return static_cast<W>(p.u2R);
    else return detail::FromInteger<W>(detail::Rgb32(p.u2R, p.u2G, p.u2B));
  } else if constexpr (std::is_same_v<P, SPixelGray8>) {
    return static_cast<W>(p.btPx);
  } else if constexpr (std::is_same_v<P, SPixelGray16>) {
    return detail::FromInteger<W>(p.u2Px);
  } else if constexpr (std::is_same_v<P, SPixelF32>) {
    return detail::FromFloat<W>(p.f4Px);
  } else if constexpr (std::is_same_v<P, SPixelF64>) {
    return detail::FromFloat<W>(p.f8Px);
  } else if constexpr (std::is_same_v<P, SPixelComplexF32>) {
    const float re = p.vPx.m_v[0], im = p.vPx.m_v[1];
    return detail::FromFloat<W>(std::sqrt(re * re + im * im));
  } else if constexpr (std::is_same_v<P, SPixelComplexF64>) {
    const double re = p.vPx.m_v[0], im = p.vPx.m_v[1];
    return detail::FromFloat<W>(std::sqrt(re * re + im * im));
  } else if constexpr (std::is_same_v<P, SPixelRGBF32>) {
    const float r = p.vPx.m_v[0], g = p.vPx.m_v[1], b = p.vPx.m_v[2];
    return detail::FromFloat<W>(std::sqrt((r * r + g * g) + b * b));
  } else if constexpr (std::is_same_v<P, SPixelComplexI16>) {
    return detail::FromInteger<W>(static_cast<int16_t>(Low16(T32(detail::IntegerModulus(p)))));
  } else if constexpr (std::is_same_v<P, SPixelComplexU16>) {
    return detail::FromInteger<W>(Low16(T32(detail::IntegerModulus(p))));
  } else if constexpr (std::is_same_v<P, SPixelComplexI32>) {
    return detail::FromInteger<W>(T32(detail::IntegerModulus(p)));
  } else {
    static_assert(std::is_same_v<P, SPixelComplexU32>, "not a matrix pixel type");
    return detail::FromInteger<W>(Low32(T64(detail::IntegerModulus(p))));
  }
}

// The output pixel built from a working scalar.
template <typename P, typename W>
inline P PixelFromScalar(W s) {
  P out{};
  if constexpr (detail::kIsWordColour<P>) {
    out.px.u4Word = static_cast<uint32_t>(s);
  } else if constexpr (std::is_same_v<P, SPixelRGB24> || std::is_same_v<P, SPixelBGR24>) {
    const auto v = static_cast<uint32_t>(s);
    out.btR = static_cast<uint8_t>(v);
    out.btG = static_cast<uint8_t>(v >> 8);
    out.btB = static_cast<uint8_t>(v >> 16);
  } else if constexpr (std::is_same_v<P, SPixelRGB16>) {
    const auto v = static_cast<uint16_t>(s);
    out.u2R = static_cast<uint16_t>((v >> 11) & 0x1E);
    out.u2G = static_cast<uint16_t>((v >> 6) & 0x1F);
    out.u2B = static_cast<uint16_t>(v & 0x3F);
  } else if constexpr (std::is_same_v<P, SPixelGray8>) {
    out.btPx = static_cast<uint8_t>(s);
  } else if constexpr (std::is_same_v<P, SPixelGray16>) {
    out.u2Px = static_cast<uint16_t>(s);
  } else if constexpr (std::is_same_v<P, SPixelF32>) {
    out.f4Px = static_cast<float>(s);
  } else if constexpr (std::is_same_v<P, SPixelF64>) {
    out.f8Px = static_cast<double>(s);
  } else if constexpr (std::is_same_v<P, SPixelComplexF32>) {
    out.vPx.m_v[0] = static_cast<float>(s);
  } else if constexpr (std::is_same_v<P, SPixelComplexF64>) {
    out.vPx.m_v[0] = static_cast<double>(s);
  } else if constexpr (std::is_same_v<P, SPixelComplexI16> || std::is_same_v<P, SPixelComplexU16>) {
    out.vPx.m_v[0] = static_cast<std::remove_reference_t<decltype(out.vPx.m_v[0])>>(Low16(T32(static_cast<double>(s))));
  } else if constexpr (std::is_same_v<P, SPixelComplexI32>) {
    out.vPx.m_v[0] = static_cast<int32_t>(static_cast<uint32_t>(s));
  } else if constexpr (std::is_same_v<P, SPixelComplexU32>) {
    out.vPx.m_v[0] = Low32(T64(static_cast<double>(s)));
  } else {
    static_assert(std::is_same_v<P, SPixelRGBF32>, "not a matrix pixel type");
    out.vPx.m_v[0] = static_cast<float>(s);
  }
  return out;
}

// Working type of the matrix cell (In, Out).
template <typename In, typename Out>
struct ConversionWorkingType {
  static constexpr bool kDoubleInput = std::is_same_v<In, SPixelComplexF32> ||
                                       std::is_same_v<In, SPixelComplexF64> || std::is_same_v<In, SPixelF64>;
  using type = std::conditional_t<
      detail::kIsByteColour<Out> || std::is_same_v<Out, SPixelComplexI32>, unsigned int,
      std::conditional_t<
          std::is_same_v<Out, SPixelGray16> || std::is_same_v<Out, SPixelRGB16>, unsigned short,
          std::conditional_t<
              std::is_same_v<Out, SPixelGray8>, unsigned char,
              std::conditional_t<
                  std::is_same_v<Out, SPixelComplexF32> || std::is_same_v<Out, SPixelComplexU16>, double,
                  std::conditional_t<
                      std::is_same_v<Out, SPixelComplexF64> || std::is_same_v<Out, SPixelF64>,
                      std::conditional_t<kDoubleInput, double, float>,
                      std::conditional_t<std::is_same_v<Out, SPixelComplexU32>,
                                         std::conditional_t<std::is_same_v<In, SPixelComplexF64>, double, float>,
                                         float>>>>>>;
};
template <typename In, typename Out>
using ConversionWorkingType_t = typename ConversionWorkingType<In, Out>::type;

// One pixel of the cell (In, Out, W).
template <typename In, typename Out, typename W>
inline Out PixelTo(const In& p) {
  constexpr bool kGreyIn = std::is_same_v<In, SPixelGray8> || std::is_same_v<In, SPixelGray16>;
  if constexpr (std::is_same_v<In, SPixelRGB16> && std::is_same_v<Out, SPixelRGB16>) {
    return p;  // an identity conversion keeps the data
  } else if constexpr (detail::kIsByteColour<In> && detail::kIsByteColour<Out>) {
    // Colour to colour moves channels by name; alpha is 255 where the input has none.
    return detail::FromChannels<Out>(detail::ChannelsOf(p));
  } else if constexpr (detail::kIsByteColour<In> &&
                       (std::is_same_v<Out, SPixelF32> || std::is_same_v<Out, SPixelGray16> ||
                        std::is_same_v<Out, SPixelGray8>)) {
    const detail::SRgba c = detail::ChannelsOf(p);
    const float scale = detail::kIsWordColour<In> ? static_cast<float>(c.a) : 255.0f;
    const float value = detail::Luminance255(c.r, c.g, c.b) * scale;
    if constexpr (std::is_same_v<Out, SPixelF32>) return Out{value};
    else if constexpr (std::is_same_v<Out, SPixelGray16>) return Out{Low16(T32(value))};
    else return Out{Low8(T32(value))};
  } else if constexpr (kGreyIn && detail::kIsByteColour<Out>) {
    const auto v = static_cast<uint8_t>(PixelToScalar<In, unsigned char>(p));
    return detail::FromChannels<Out>({v, v, v, 255});
  } else if constexpr (std::is_same_v<In, SPixelRGB16> && detail::kIsWordColour<Out>) {
    return detail::FromChannels<Out>(
        {static_cast<uint8_t>(p.u2R), static_cast<uint8_t>(p.u2G), static_cast<uint8_t>(p.u2B), 255});
  } else {
    return PixelFromScalar<Out, W>(PixelToScalar<In, W>(p));
  }
}

}  // namespace tqacc
