// Mean filter: a moving window over a REAL32 image; each window position's mean of the valid
// pixels (finite, and not the no-data value once truncated toward zero) goes to the output
// pixel one column right of and one row below the window's top-left corner. The output
// becomes a copy of the input in storage of its own before the means are written.
#include <cmath>
#include <vector>

#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_utility.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "en_image2d_fastlets.h"
#include "en_image2d_pixel_mover.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_mean_filter");

namespace tq_en_image2d {

tqcore::CExpected<uint64_t> filterMean(const CImage2D& input, const tqcore::CProperties& parameters, CImage2D& output);

namespace {

// The valid pixels of a window are counted in 16 bits.
constexpr int64_t kMAX_WINDOW_PIXELS = 65535;
// Windows summed side by side.
constexpr uint64_t kLANES = 4;

// A pixel counts when it is finite and not the no-data value.
template <typename NoData>
inline void Accumulate(float v, const NoData& isNoData, float& sum, uint32_t& n) {
  if (!std::isfinite(v) || isNoData(v)) return;
  sum += v;
  ++n;
}

tqcore::CExpected<bool> MeanFilter(const CImage2D& input, const tqcore::CProperties& parameters, CImage2D& output) {
  auto written = filterMean(input, parameters, output);
  if (written.isError()) return written.error();
  return true;
}

}  // namespace

tqcore::CExpected<uint64_t> filterMean(const CImage2D& input, const tqcore::CProperties& parameters, CImage2D& output) {
  TQ_TRACE_SCOPE("tq_en_image2d::filterMean");
  const int32_t wx = tqcore::PGet<int32_t>(parameters, "window_size_x", 3);
  const int32_t wy = tqcore::PGet<int32_t>(parameters, "window_size_y", 3);
  const int32_t nd = tqcore::PGet<int32_t>(parameters, "no_data_value", 0);
  // Refusals come before the output is touched.
  if (tqacc::REAL32 != input.info().type) return TQ_ERROR("Unsupported pixel type");
  // An empty window would write NaN means to the image's edge; a larger one than the counter
  // holds would wrap it.
  if (wx < 1 || wy < 1 || int64_t(wx) * int64_t(wy) > kMAX_WINDOW_PIXELS) return TQ_ERROR("Invalid window size");
  // A NIL output is refused by the clear below.
  if (!output.isNIL() && output.isReadOnly()) return TQ_ERROR("Cannot write to read-only image");
  // Clearing an output that shares the input's pixels would erase the input.
  if (SharePixels(input, output)) return TQ_ERROR("Input and output images share pixels");
  auto cleared = tqacc::CImage2DUtility::Clear(output, tqacc::CGenericColor<unsigned char>{0, 0, 0, 0});
  if (cleared.isError()) return cleared.error();
  auto copy = tqacc::CImage2DUtility::From(input, tqacc::UNDEF);
  if (copy.isError()) return copy.error();
  output = copy.get();

  const uint64_t W = input.widthInPixel(), H = input.heightInPixel();
  const uint64_t ux = static_cast<uint64_t>(wx), uy = static_cast<uint64_t>(wy);
  if (H < uy || W < ux) return uint64_t{0};
  tqacc::CImage2DPixelReader<tqacc::SPixelF32> reader(input);
  tqacc::CImage2DPixelWriter<tqacc::SPixelF32> writer(output);
  // trunc(v) == nd as a range test on v: [nd, nd + 1) above 0, (nd - 1, nd] below, (-1, 1) at 0.
  const double lo = (nd > 0) ? nd : nd - 1.0, hi = (nd < 0) ? nd : nd + 1.0;
  const bool loIn = nd > 0, hiIn = nd < 0;
  const auto isNoData = [&](double v) { return (loIn ? v >= lo : v > lo) && (hiIn ? v <= hi : v < hi); };
  std::vector<const tqacc::SPixelF32*> rows(uy);
  uint64_t count = 0;
  for (uint64_t r = 0; r + uy <= H; ++r) {
    for (uint64_t g = 0; g < uy; ++g) {
      auto row = reader.scanlineAt(0, r + g);
      if (row.isError()) return row.error();
      if (nullptr == (rows[g] = row.get())) return TQ_ERROR("Input scan-line is NULL");
    }
    tqacc::SPixelF32* target = nullptr;  // output row r + 1, fetched with its first mean
    const uint64_t positions = W - ux + 1;
    for (uint64_t c = 0; c < positions; c += kLANES) {
      // Neighbouring windows are summed side by side, each in its own window order.
      float sum[kLANES] = {};
      uint32_t n[kLANES] = {};
      const uint64_t lanes = (positions - c < kLANES) ? positions - c : kLANES;
      for (uint64_t g = 0; g < uy; ++g) {
        const tqacc::SPixelF32* p = rows[g] + c;
        for (uint64_t j = 0; j < ux; ++j) {
          if (kLANES == lanes) {
            for (uint64_t l = 0; l < kLANES; ++l) Accumulate(p[j + l].f4Px, isNoData, sum[l], n[l]);
          } else {
            for (uint64_t l = 0; l < lanes; ++l) Accumulate(p[j + l].f4Px, isNoData, sum[l], n[l]);
          }
        }
      }
      for (uint64_t l = 0; l < lanes; ++l) {
        const uint64_t x = c + l + 1, y = r + 1;
        const float mean = sum[l] / static_cast<float>(n[l]);
        // Inside the image the row's address serves every column; a place beyond the last
        // column or row is asked of the writer, whose range error ends the call.
        if (x >= W || y >= H || nullptr == target) {
          auto at = writer.scanlineAt(x, y);
          if (at.isError()) return at.error();
          if (nullptr == at.get()) return TQ_ERROR("Output scan-line is NULL");
          at.get()->f4Px = mean;
          if (x < W && y < H) target = at.get() - x;
        } else {
          target[x].f4Px = mean;
        }
        ++count;
      }
    }
  }
  return count;
}

TQ_EN_IMAGE2D_ROW(mean_filter, Row("IMAGE2D::MEAN_FILTER", &MeanFilter))

}  // namespace tq_en_image2d
