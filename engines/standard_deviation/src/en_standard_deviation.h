#pragma once
// Private declarations of the standard-deviation engine: the handlers of the analyzer "STDDEV"
// and its start-up handler.
#include <cstdint>

#include "acc_image2d_analyzer.h"
#include "core_expected.h"
#include "core_properties.h"

namespace tq_en_standard_deviation {

using Package = tqacc::CImage2DAnalyzer::DataPackage;
using Result = tqcore::CExpected<bool>;

struct CImage2DHandlers {
  static Result GRY08(Package& package);
  static Result GRY16(Package& package);
  static Result REAL4(Package& package);
  static Result REAL8(Package& package);
  static Result RGB32(Package& package);
  static Result BGR32(Package& package);
  static Result RGB24(Package& package);
  static Result BGR24(Package& package);
  static Result COF32(Package& package);
  static Result CPF32(Package& package);
  static Result CPF64(Package& package);
  static Result CPI16(Package& package);
  static Result CPU16(Package& package);
  static Result CPI32(Package& package);
  static Result CPU32(Package& package);
  static Result RGB16(Package& package);
  static Result UNDEF(Package& package);
};

tqcore::CExpected<uint64_t> startup(tqacc::CImage2DModel& model, const tqacc::CImage2DAnalyzer::ResultEmitter& done,
                                    const tqcore::CProperties& parameters, uint64_t bufferSize,
                                    const tqacc::CImage2DAnalyzer::TileSelector& tsh,
                                    const tqacc::CImage2DAnalyzer::SubImageSelector& ssh);

}  // namespace tq_en_standard_deviation
