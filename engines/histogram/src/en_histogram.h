#pragma once
// Private declarations of the histogram engine: the handlers of the analyzer "HISTOGRAM", its
// start-up handler (the STATS -> STDDEV -> histogram chain), the merge of the slot histograms
// and the presentation that writes the histogram files.
#include <cstdint>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_analyzer.h"
#include "core_buffer.h"
#include "core_expected.h"
#include "core_properties.h"

namespace tq_en_histogram {

using Package = tqacc::CImage2DAnalyzer::DataPackage;
using Result = tqcore::CExpected<bool>;
using Emitter = tqacc::CImage2DAnalyzer::ResultEmitter;

struct CImage2DHandlers {
  static Result GRY08(Package& package);
  static Result GRY16(Package& package);
  static Result REAL4(Package& package);
  static Result REAL8(Package& package);
  static Result CPF32(Package& package);
  static Result CPI16(Package& package);
  static Result RGB32(Package& package);
  static Result BGR32(Package& package);
  static Result RGB24(Package& package);
  static Result BGR24(Package& package);
  static Result COF32(Package& package);
  static Result CPI32(Package& package);
  static Result CPU16(Package& package);
  static Result CPU32(Package& package);
  static Result UNDEF(Package& package);
  static Result RGB16(Package& package);
};

tqcore::CExpected<uint64_t> startup(tqacc::CImage2DModel& model, const Emitter& done,
                                    const tqcore::CProperties& parameters, uint64_t bufferSize,
                                    const tqacc::CImage2DAnalyzer::TileSelector& tsh,
                                    const tqacc::CImage2DAnalyzer::SubImageSelector& ssh);

// The end of the chain: folds the slot sets and sums the slot histograms into one result set
// and one buffer, presents them, then stops the model's chain.
void merge(tqacc::CImage2DModel& model, const std::vector<tqcore::CProperties>& slots,
           const std::vector<tqcore::CBuffer>& buffers, const std::vector<tqacc::CImage2D>& images,
           const Emitter& done);

// Writes the histogram files of the first buffer, completes the first result set with
// "OutputID", "MinMaxAvg" and "HistogramData" and hands it to done (when set).
void presentation(tqacc::CImage2DModel& model, const std::vector<tqcore::CProperties>& results,
                  const std::vector<tqcore::CBuffer>& buffers, const std::vector<tqacc::CImage2D>& images,
                  const Emitter& done);

// Where the presentation takes its output ids from: the monotonic clock, unless a caller pins
// another source (null restores the clock).
using OutputIDSource = uint32_t (*)();
void setOutputIDSource(OutputIDSource source);

}  // namespace tq_en_histogram
