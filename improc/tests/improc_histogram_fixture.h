#pragma once
// A "HISTOGRAM" analyzer that really counts: it reads the analysed image, works out its minimum,
// maximum, average and standard deviation (per channel for colour images) and 65536-bin tables
// (bin k from minimum + k x (maximum - minimum) / 65536), and leaves them where the histogram
// reads them. Grey and real images give one combined table, colour images one per channel.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "../../acc/tests/acc_image2d_histogram_fake.h"
#include "acc_image2d_pixel_accessors.h"

namespace improctest {

class CCountingHistogram : public tqacctest::CHistogramFake {
 protected:
  static constexpr uint32_t kBINS = 65536;

  void SetUp() override {
    tqacctest::CHistogramFake::SetUp();
    if (HasFatalFailure()) return;
    types = {tqacc::GRAY8, tqacc::GRAY16, tqacc::REAL32, tqacc::RGB24, tqacc::BGR24, tqacc::RGBA, tqacc::ABGR, tqacc::RGBF32};
    beforeAnalysis = [this](const tqacc::CImage2D& image) { Count(image); };
    Register();
  }

  // The values of channel c of every pixel, as floats.
  static std::vector<std::vector<float>> Channels(const tqacc::CImage2D& image) {
    const tqacc::PixelType type = image.info().type;
    std::vector<std::vector<float>> out;
    const auto walk = [&](auto pixel, size_t channels, auto get) {
      using P = decltype(pixel);
      out.assign(channels, {});
      tqacc::CImage2DPixelReader<P> reader(image);
      for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
        const P* row = tqacctest::ValueOf(reader.scanlineAt(0, y));
        for (uint64_t x = 0; x < image.widthInPixel(); ++x)
          for (size_t c = 0; c < channels; ++c) out[c].push_back(get(row[x], c));
      }
    };
    if (tqacc::REAL32 == type) walk(tqacc::SPixelF32{}, 1, [](const tqacc::SPixelF32& p, size_t) { return p.f4Px; });
    else if (tqacc::GRAY16 == type)
      walk(tqacc::SPixelGray16{}, 1, [](const tqacc::SPixelGray16& p, size_t) { return float(p.u2Px); });
    else if (tqacc::RGBF32 == type)
      walk(tqacc::SPixelRGBF32{}, 3, [](const tqacc::SPixelRGBF32& p, size_t c) { return reinterpret_cast<const float*>(&p)[c]; });
    else if (tqacc::RGBA == type || tqacc::ABGR == type)
      walk(tqacc::SPixelRGBA{}, 3, [](const tqacc::SPixelRGBA& p, size_t c) { return float(reinterpret_cast<const uint8_t*>(&p)[c]); });
    else if (tqacc::RGB24 == type || tqacc::BGR24 == type)
      walk(tqacc::SPixelRGB24{}, 3, [](const tqacc::SPixelRGB24& p, size_t c) { return float(reinterpret_cast<const uint8_t*>(&p)[c]); });
    else
      walk(tqacc::SPixelGray8{}, 1, [](const tqacc::SPixelGray8& p, size_t) { return float(reinterpret_cast<const uint8_t*>(&p)[0]); });
    return out;
  }

  void Count(const tqacc::CImage2D& image) {
    const auto channels = Channels(image);
    char id[16];
    std::snprintf(id, sizeof(id), "%08x", ++m_calls);
    const bool colour = channels.size() == 3;
    answer = SAnswer();
    answer.withStats = true;
    answer.outputID = std::string(colour ? "R|" : "C|") + id;
    static const char* const names[] = {"R", "G", "B"};
    for (size_t c = 0; c < channels.size(); ++c) {
      float mn = std::numeric_limits<float>::infinity(), mx = -mn;
      double sum = 0.0, squares = 0.0;
      for (float v : channels[c]) {
        mn = std::min(mn, v);
        mx = std::max(mx, v);
        sum += v;
        squares += double(v) * v;
      }
      const double n = double(channels[c].size());
      const float avg = float(sum / n);
      const float dev = float(std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n))));
      std::vector<uint32_t> bins(kBINS, 0);
      for (float v : channels[c]) {
        double k = mx > mn ? std::floor((double(v) - mn) / (double(mx) - mn) * kBINS) : 0.0;
        bins[size_t(std::min(double(kBINS - 1), std::max(0.0, k)))]++;
      }
      WriteTable(colour ? names[c] : "M", bins, id);
      if (!colour) {
        answer.scalar[0] = mn, answer.scalar[1] = mx, answer.scalar[2] = avg, answer.scalar[3] = dev;
      } else {
        answer.vectors[0].m_v[c] = mn, answer.vectors[1].m_v[c] = mx;
        answer.vectors[2].m_v[c] = avg, answer.vectors[3].m_v[c] = dev;
      }
    }
    lastTable = m_dir + "/histogram-" + (colour ? "R" : "M") + "-" + id + ".dat";
  }

  std::string lastTable;  // the first table of the last analysis

 private:
  uint32_t m_calls = 0;
};

}  // namespace improctest
