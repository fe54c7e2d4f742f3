#pragma once
// tqacc::CImage2DHistogram: the bin tables of an image, one per colour channel, and its
// statistics. The counting is done by the analyzer registered as "HISTOGRAM" (the histogram
// engine's), which this runs over all tiles of the image through an operation manager; the
// analyzer leaves its tables in "<working_dir>/histogram-<channel>-<id>.dat" files, which are
// read back whole. tqacc::CImage2DEqualizer stretches the colours of an RGB or RGBA image
// through transfer functions made from that histogram.
//
// Both block their calling thread until the analysis is over; they take no locks.
#include <cstdint>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_image2d.h"
#include "core_buffer_heap.h"
#include "core_expected.h"
#include "core_properties.h"
#include "math_vec_inlines.h"

namespace tqacc {

struct TQACC_API CImage2DHistogram {
  // The wait for the analysis ends with an error after this many milliseconds; the global or
  // configuration value of this key replaces the default.
  static constexpr const char* kWAIT_LIMIT_KEY = "acc.histogram.wait_limit_ms";
  static constexpr uint64_t kWAIT_LIMIT_DEFAULT_MS = 600000;

  float fMin = 0.0f;
  float fMax = 0.0f;
  float fAvg = 0.0f;
  float fStdDev = 0.0f;
  tqmath::Vec<float, 3> vRGBMin{};  // x = R, y = G, z = B
  tqmath::Vec<float, 3> vRGBMax{};
  tqmath::Vec<float, 3> vRGBAvg{};
  tqmath::Vec<float, 3> vRGBStdDev{};

  // Appends one buffer per table found (R, G, B, or the combined M) to tables, without
  // clearing it, and sets the statistics (all zero first). The parameters reach the analyzer
  // with "NBins" set to 65536.
  tqcore::CExpected<bool> operator()(const CImage2D& image, std::vector<tqcore::CHeapBuffer>& tables,
                                     const tqcore::CProperties& parameters);

 private:
  // Runs the analysis; the control text is "<kind>|<output id>" and, when the analyzer gave
  // statistics, sixteen "|%f" fields.
  tqcore::CExpected<bool> compute(const CImage2D& image, std::string& control, const tqcore::CProperties& parameters);
  tqcore::CExpected<bool> analyze(const std::string& control, std::vector<tqcore::CHeapBuffer>& tables);
};

struct TQACC_API CImage2DEqualizer {
  enum Method : uint32_t {
    kSTRETCH_MINMAX = 0,  // linear between the channel's minimum and maximum, with an offset
    kSTRETCH_LOOKUP = 1,  // through the channel's cumulative histogram
    kSTRETCH_AVGSTD = 2,  // as 0, within average -/+ two standard deviations
  };

  // Writes every pixel of an RGB24, BGR24, RGBA or ABGR input through the channel transfer
  // functions into the output (alpha untouched). A NIL output is created in memory with the
  // input's description; any other output must have the input's size and type. The
  // parameters go to the histogram unchanged.
  tqcore::CExpected<bool> operator()(const CImage2D& input, CImage2D& output, Method method,
                                     const tqcore::CProperties& parameters);

  // The histogram of the last equalized image.
  CImage2DHistogram histogram;
};

}  // namespace tqacc
