// The image equalizer: per-channel transfer functions from the image's histogram (min-max
// stretch, cumulative lookup, or a stretch within two standard deviations), written through
// into an output of the input's type. Part of the histogram's module.
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image2d_histogram.h"
#include "acc_image2d_histogram_module.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_convert.h"
#include "acc_pixel_types.h"
#include "core_abort.h"
#include "core_buffer_reader.h"
#include "core_error.h"
#include "core_trace.h"

namespace {
::tqcore::CCoreTraceModule& ___cm = ::tqacc::detail::Image2DHistogramTraceModule();
}  // namespace

namespace tqacc {

namespace {

constexpr size_t kLEVELS = 256;
const char* const kCHANNELS[3] = {"R", "G", "B"};

// The byte that carries channel c (0 = R, 1 = G, 2 = B) in a pixel of P: RGB24 and RGBA in
// order from byte 0, BGR24 reversed from byte 2, ABGR reversed from byte 3 (alpha at 0).
template <typename P>
constexpr size_t ChannelByte(size_t c) {
  if constexpr (std::is_same_v<P, SPixelBGR24>) return 2 - c;
  else if constexpr (std::is_same_v<P, SPixelABGR>) return 3 - c;
  else return c;
}

using Tables = std::map<std::string, std::vector<float>>;
using Bounds = std::map<std::string, float>;

// The component c (0 = R, 1 = G, 2 = B) of a statistics vector.
float Component(const tqmath::Vec<float, 3>& v, size_t c) { return v.m_v[c]; }

// The 8-bit result of a channel: truncated, low eight bits kept (NaN and infinities give 0).
uint8_t Channel(float value) { return Low8(T64(static_cast<double>(value))); }

}  // namespace

template <typename P, typename Count>
struct I2DEqualizerHelper {
  static tqcore::CExpected<bool> make(const CImage2D& input, CImage2D& output, Tables& cumulative, Bounds& minima,
                                      Bounds& maxima, const CImage2DEqualizer& equalizer,
                                      CImage2DEqualizer::Method method) {
    TQ_TRACE_SCOPE_TEMPLATE("tqacc::I2DEqualizerHelper", "make");
    CImage2DPixelReader<P> reader(input);
    CImage2DPixelWriter<P> writer(output);
    const CImage2DHistogram& h = equalizer.histogram;
    float mn[3], mx[3], offset[3] = {0.0f, 0.0f, 0.0f};
    const std::vector<float>* table[3] = {nullptr, nullptr, nullptr};
    float tmin[3] = {0.0f, 0.0f, 0.0f}, tmax[3] = {0.0f, 0.0f, 0.0f};
    for (size_t c = 0; c < 3; ++c) {
      mn[c] = Component(h.vRGBMin, c);
      mx[c] = Component(h.vRGBMax, c);
      const float avg = Component(h.vRGBAvg, c);
      const float dev = Component(h.vRGBStdDev, c);
      if (CImage2DEqualizer::kSTRETCH_AVGSTD == method) {
        if (avg - 2.0f * dev > mn[c]) mn[c] = avg - 2.0f * dev;
        if (mx[c] > avg + 2.0f * dev) mx[c] = avg + 2.0f * dev;
      }
      if (CImage2DEqualizer::kSTRETCH_MINMAX == method || CImage2DEqualizer::kSTRETCH_AVGSTD == method)
        offset[c] = (1.0f - avg / (mx[c] - mn[c])) / 3.5f;
      if (CImage2DEqualizer::kSTRETCH_LOOKUP == method) {
        table[c] = &cumulative[kCHANNELS[c]];
        tmin[c] = minima[kCHANNELS[c]];
        tmax[c] = maxima[kCHANNELS[c]];
      }
    }
    // A channel's result depends on its byte alone: the 256 results of each channel are
    // computed once, when the first row is at hand, and the rows go through those tables.
    uint8_t lookup[3][kLEVELS];
    bool tablesReady = false;
    const uint64_t width = input.widthInPixel();
    for (uint64_t y = 0; y < input.heightInPixel(); ++y) {
      tqcore::CExpected<const P*> in = reader.scanlineAt(0, y);
      if (in.isError()) return in.error();
      tqcore::CExpected<P*> out = writer.scanlineAt(0, y);
      if (out.isError()) return out.error();
      if (!tablesReady) {
        for (size_t c = 0; c < 3; ++c) {
          for (Count v = 0; v < kLEVELS; ++v) {
            float o;
            if (CImage2DEqualizer::kSTRETCH_LOOKUP == method) {
              o = roundf((((*table[c])[v] - tmin[c]) * 255.0f) / (tmax[c] - tmin[c]));
            } else if (CImage2DEqualizer::kSTRETCH_MINMAX == method || CImage2DEqualizer::kSTRETCH_AVGSTD == method) {
              o = (offset[c] + (static_cast<float>(v) - mn[c]) / (mx[c] - mn[c])) * 255.0f;
            } else {
              TQ_BUG("true", "Unmanaged equalizer method");
              return TQ_ERROR("Unmanaged equalizer method");
            }
            lookup[c][v] = Channel(o);
          }
        }
        tablesReady = true;
      }
      const unsigned char* src = reinterpret_cast<const unsigned char*>(in.get());
      unsigned char* dst = reinterpret_cast<unsigned char*>(out.get());
      constexpr size_t r = ChannelByte<P>(0), g = ChannelByte<P>(1), b = ChannelByte<P>(2);
      for (uint64_t x = 0; x < width; ++x, src += sizeof(P), dst += sizeof(P)) {
        dst[r] = lookup[0][src[r]];
        dst[g] = lookup[1][src[g]];
        dst[b] = lookup[2][src[b]];
      }
    }
    return true;
  }
};

template struct I2DEqualizerHelper<SPixelRGB24, unsigned int>;
template struct I2DEqualizerHelper<SPixelBGR24, unsigned int>;
template struct I2DEqualizerHelper<SPixelRGBA, unsigned int>;
template struct I2DEqualizerHelper<SPixelABGR, unsigned int>;

tqcore::CExpected<bool> CImage2DEqualizer::operator()(const CImage2D& input, CImage2D& output, Method method,
                                                      const tqcore::CProperties& parameters) {
  TQ_TRACE_SCOPE("tqacc::CImage2DEqualizer::operator()");
  if (input.isNIL()) return TQ_ERROR("NIL input image");
  const PixelType type = input.info().type;
  if (RGB24 != type && BGR24 != type && RGBA != type && ABGR != type) return TQ_ERROR("Not an RGB/RGBA input");
  // Rows are written with the input's width: another output would be written past its pixels.
  if (!output.isNIL() && (output.info().type != type || output.widthInPixel() != input.widthInPixel() ||
                          output.heightInPixel() != input.heightInPixel()))
    return TQ_ERROR("Output does not match the input");

  std::vector<tqcore::CHeapBuffer> buffers;
  tqcore::CExpected<bool> computed = histogram(input, buffers, parameters);
  if (computed.isError()) return computed.error();

  Tables cumulative;
  Bounds minima, maxima;
  for (size_t k = 0; k < buffers.size() && k < 3; ++k) {
    tqcore::CBufferReader reader(buffers[k]);
    const uint64_t bins = reader.countInBytes() / sizeof(uint32_t);
    std::vector<uint32_t> counts(bins);
    if (bins > 0) {
      tqcore::CExpected<uint64_t> read =
          reader.readBytesAt(0, reinterpret_cast<unsigned char*>(counts.data()), bins * sizeof(uint32_t));
      if (read.isError()) return read.error();
    }
    float total = 0.0f;
    for (uint32_t count : counts) total += static_cast<float>(count);
    std::vector<float> table(kLEVELS, 0.0f);
    float tmin = std::numeric_limits<float>::max();
    float tmax = std::numeric_limits<float>::min();
    float sum = 0.0f;
    for (size_t i = 0; i < kLEVELS && i < bins; ++i) {
      sum += static_cast<float>(counts[i]) / total;
      table[i] = sum;
      if (sum < tmin) tmin = sum;
      if (sum > tmax) tmax = sum;
    }
    if (bins < kLEVELS) continue;  // too short for a lookup
    cumulative[kCHANNELS[k]] = std::move(table);
    minima[kCHANNELS[k]] = tmin;
    maxima[kCHANNELS[k]] = tmax;
  }
  if (kSTRETCH_LOOKUP == method && cumulative.size() < 3)
    return TQ_ERROR("Histogram tables missing or shorter than 256 bins");

  if (output.isNIL()) {
    tqcore::CExpected<CImage2D> created = CImage2DCreator::CreateInRAM(input.info(), ___ct, __LINE__);
    if (created.isError()) return created.error();
    output = created.get();
  }
  tqcore::CExpected<bool> made(true);
  switch (type) {
    case RGB24:
      made = I2DEqualizerHelper<SPixelRGB24, unsigned int>::make(input, output, cumulative, minima, maxima, *this, method);
      break;
    case BGR24:
      made = I2DEqualizerHelper<SPixelBGR24, unsigned int>::make(input, output, cumulative, minima, maxima, *this, method);
      break;
    case RGBA:
      made = I2DEqualizerHelper<SPixelRGBA, unsigned int>::make(input, output, cumulative, minima, maxima, *this, method);
      break;
    default:
      made = I2DEqualizerHelper<SPixelABGR, unsigned int>::make(input, output, cumulative, minima, maxima, *this, method);
      break;
  }
  if (made.isError()) return made.error();
  return true;
}

}  // namespace tqacc
