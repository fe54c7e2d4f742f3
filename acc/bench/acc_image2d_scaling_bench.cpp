// Down-scaling an 8192 x 8192 image by 2, 4 and 8 with the three tiler methods (fast, linear,
// gamma-2) for GRAY8, RGBA and REAL32, each beside a hand-written loop that computes the same
// kind of reduction straight over the packed rows (the anchor): one sample per block for the
// fast method, the weighted block diagonal for linear grey and real pixels, block means for
// linear RGBA and for gamma-2 (whose per-pixel mean functor opens a trace scope). Report
// ours / anchor per type, method and factor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_scaling.h"
#include "acc_image2d_writer.h"
#include "core_trace.h"

namespace {

constexpr uint32_t kSide = 8192;

tqacc::CImage2D Make(uint32_t side, tqacc::PixelType type) {
  tqacc::CImage2D::Info ii;
  ii.szWidthInPixel = side;
  ii.szHeightInPixel = side;
  ii.type = type;
  auto exp = tqacc::CImage2DCreator::CreateInRAM(ii, tqcore::CCoreTrace::Empty(), __LINE__);
  return std::move(exp.get());
}

// One input per pixel type, filled once with a pattern that is not all zero (an all-zero
// input is left alone by the scaling entries).
template <typename P>
const tqacc::CImage2D& Input() {
  static const tqacc::CImage2D image = [] {
    tqacc::CImage2D made = Make(kSide, tqacc::PixelTypeFor<P>());
    tqacc::CImage2DWriter writer(made);
    for (uint64_t y = 0; y < kSide; ++y) {
      auto* row = reinterpret_cast<P*>(writer.unsafeScanlineAt(0, y));
      for (uint64_t x = 0; x < kSide; ++x) {
        if constexpr (std::is_same_v<P, tqacc::SPixelF32>) row[x].f4Px = static_cast<float>((x * 7 + y * 3) % 1000) * 0.5f;
        else std::memset(&row[x], int((x * 7 + y * 3) & 0xFF), sizeof(P));
      }
    }
    return made;
  }();
  return image;
}

template <typename P>
const P* Row(const tqacc::CImage2D& image, uint64_t y) {
  return reinterpret_cast<const P*>(tqacc::CImage2DReader(image).unsafeScanlineAt(0, y));
}

template <typename P>
P* Row(tqacc::CImage2D& image, uint64_t y) {
  return reinterpret_cast<P*>(tqacc::CImage2DWriter(image).unsafeScanlineAt(0, y));
}

// Anchors. They take every address once per row and then walk pointers.
template <typename P>
void HandFast(const tqacc::CImage2D& in, tqacc::CImage2D& out, uint64_t f) {
  const uint64_t wo = out.widthInPixel(), ho = out.heightInPixel();
  for (uint64_t j = 0; j < ho; ++j) {
    const P* src = Row<P>(in, j * f);
    P* dst = Row<P>(out, j);
    for (uint64_t i = 0; i < wo; ++i) dst[i] = src[i * f];
  }
}

// Calls body(rows, dst, wo) per output row with the f input rows of its block.
template <typename P, typename F>
void WalkBlockRows(const tqacc::CImage2D& in, tqacc::CImage2D& out, uint64_t f, F&& body) {
  const uint64_t wo = out.widthInPixel(), ho = out.heightInPixel();
  const P* rows[64];
  for (uint64_t j = 0; j < ho; ++j) {
    for (uint64_t k = 0; k < f; ++k) rows[k] = Row<P>(in, j * f + k);
    body(rows, Row<P>(out, j), wo);
  }
}

template <typename P>
void HandDiagonal(const tqacc::CImage2D& in, tqacc::CImage2D& out, uint64_t f) {
  const float w = 1.0f / static_cast<float>(f);
  WalkBlockRows<P>(in, out, f, [f, w](const P* const* rows, P* dst, uint64_t wo) {
    for (uint64_t i = 0; i < wo; ++i) {
      if constexpr (std::is_same_v<P, tqacc::SPixelF32>) {
        float sum = 0;
        for (uint64_t k = 0; k < f; ++k) sum += rows[k][i * f + k].f4Px * w;
        dst[i].f4Px = sum;
      } else {
        uint32_t sum = 0;
        for (uint64_t k = 0; k < f; ++k) sum += static_cast<uint32_t>(static_cast<float>(rows[k][i * f + k].btPx) * w);
        dst[i].btPx = static_cast<uint8_t>(sum);
      }
    }
  });
}

template <typename P>
void HandBlockMean(const tqacc::CImage2D& in, tqacc::CImage2D& out, uint64_t f) {
  const float d = static_cast<float>(f * f);
  WalkBlockRows<P>(in, out, f, [f, d](const P* const* rows, P* dst, uint64_t wo) {
    for (uint64_t i = 0; i < wo; ++i) {
      if constexpr (std::is_same_v<P, tqacc::SPixelF32>) {
        float sum = 0;
        for (uint64_t k = 0; k < f; ++k)
          for (uint64_t x = 0; x < f; ++x) sum += rows[k][i * f + x].f4Px / d;
        dst[i].f4Px = sum;
      } else {
        constexpr unsigned kBytes = sizeof(P);
        uint32_t sums[kBytes] = {};
        for (uint64_t k = 0; k < f; ++k)
          for (uint64_t x = 0; x < f; ++x) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(&rows[k][i * f + x]);
            for (unsigned b = 0; b < kBytes; ++b) sums[b] += bytes[b];
          }
        auto* outBytes = reinterpret_cast<uint8_t*>(&dst[i]);
        for (unsigned b = 0; b < kBytes; ++b) outBytes[b] = static_cast<uint8_t>(static_cast<float>(sums[b]) / d);
      }
    }
  });
}

using Scaler = void (*)(const tqacc::CImage2D&, tqacc::CImage2D&, uint64_t);

void Fast(const tqacc::CImage2D& in, tqacc::CImage2D& out, uint64_t f) { tqacc::Image2DScalingFast(in, out, f, f); }
void Linear(const tqacc::CImage2D& in, tqacc::CImage2D& out, uint64_t f) { tqacc::Image2DScalingLinear(in, out, f, f); }
void Gamma2(const tqacc::CImage2D& in, tqacc::CImage2D& out, uint64_t f) { tqacc::Image2DScalingGamma2(in, out, f, f); }

template <typename P>
void RunScaler(benchmark::State& state, Scaler scaler) {
  const uint64_t f = static_cast<uint64_t>(state.range(0));
  const tqacc::CImage2D& in = Input<P>();
  tqacc::CImage2D out = Make(static_cast<uint32_t>(kSide / f), tqacc::PixelTypeFor<P>());
  // One untimed pass: the output's pages are touched before the first timed one.
  scaler(in, out, f);
  for (auto _ : state) {
    scaler(in, out, f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * int64_t(kSide) * int64_t(kSide));
}

// Registers (method, anchor) pairs per pixel type; the names read "<type>/<method>/<factor>".
template <typename P>
void RegisterType(const char* type, Scaler linearAnchor) {
  struct SPair {
    const char* method;
    Scaler ours, anchor;
  };
  const SPair pairs[] = {{"fast", Fast, HandFast<P>}, {"linear", Linear, linearAnchor}, {"gamma2", Gamma2, HandBlockMean<P>}};
  for (const SPair& p : pairs) {
    for (int which = 0; which < 2; ++which) {
      const std::string name = std::string(type) + "/" + p.method + (which == 0 ? "/ours" : "/hand");
      const Scaler s = which == 0 ? p.ours : p.anchor;
      benchmark::RegisterBenchmark(name.c_str(), [s](benchmark::State& st) { RunScaler<P>(st, s); })
          ->Arg(2)
          ->Arg(4)
          ->Arg(8)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

const bool kRegistered = [] {
  RegisterType<tqacc::SPixelGray8>("GRAY8", HandDiagonal<tqacc::SPixelGray8>);
  RegisterType<tqacc::SPixelRGBA>("RGBA", HandBlockMean<tqacc::SPixelRGBA>);
  RegisterType<tqacc::SPixelF32>("REAL32", HandDiagonal<tqacc::SPixelF32>);
  return true;
}();

}  // namespace
