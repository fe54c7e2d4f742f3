#pragma once
// Private declarations of the statistics engine: the handlers of the analyzer "STATS", its
// start-up handler, the load and store steps of the slot result sets, and the registrar and
// remover of the comparison operation.
#include <cstdint>

#include "acc_image2d_analyzer.h"
#include "core_expected.h"
#include "core_properties.h"
#include "math_vec_inlines.h"

namespace tq_en_statistics {

using Package = tqacc::CImage2DAnalyzer::DataPackage;
using Result = tqcore::CExpected<bool>;

struct CImage2DHandlers {
  static Result UNDEF(Package& package);
  static Result RGB16(Package& package);
  static Result GRAY8(Package& package);
  static Result GRAY16(Package& package);
  static Result RGB24(Package& package);
  static Result BGR24(Package& package);
  static Result RGBA(Package& package);
  static Result ABGR(Package& package);
  static Result REAL32(Package& package);
  static Result REAL64(Package& package);
  static Result RGBF32(Package& package);
  static Result CPF32(Package& package);
  static Result CPF64(Package& package);
  static Result CPI16(Package& package);
  static Result CPU16(Package& package);
  static Result CPI32(Package& package);
  static Result CPU32(Package& package);
};

tqcore::CExpected<uint64_t> startup(tqacc::CImage2DModel& model, const tqacc::CImage2DAnalyzer::ResultEmitter& done,
                                    const tqcore::CProperties& parameters, uint64_t bufferSize,
                                    const tqacc::CImage2DAnalyzer::TileSelector& tsh,
                                    const tqacc::CImage2DAnalyzer::SubImageSelector& ssh);

using Vec3f = tqmath::Vec<float, 3>;
using Vec3d = tqmath::Vec<double, 3>;

// Writes one key of a result set; a failed write (no memory left) is a bug report.
template <typename T>
void PutKey(tqcore::CProperties& p, const char* key, const T& value);

void loadScalarStats(tqcore::CProperties& p, int32_t& nPx, int32_t& nPxNull, int32_t& nPxSat, float& min, float& max,
                     float& avg, double& acc, uint8_t& satMode, double& nullVal, uint8_t& hasNilPixel);
// 8-bit channels start from (255, 255, 255) and (0, 0, 0); float channels (RGBF32) from the
// largest finite float and its negative, so that their extremes are those of the pixels seen.
void loadRGBStats(tqcore::CProperties& p, Vec3f& min, Vec3f& max, Vec3f& avg, Vec3f& acc, bool floatChannels = false);
// The start values of the channel extremes (minimum, maximum).
Vec3f ChannelMinStart(bool floatChannels);
Vec3f ChannelMaxStart(bool floatChannels);
void loadComplexStats(tqcore::CProperties& p, int32_t& nPx, int32_t& nPxNull, int32_t& nPxSat, Vec3f& min, Vec3f& max,
                      Vec3f& avg, Vec3d& acc, uint8_t& satMode, double& nullVal, uint8_t& hasNilPixel);
void storeScalarStats(tqcore::CProperties& p, int32_t nPx, int32_t nPxNull, int32_t nPxSat, float min, float max,
                      float avg, double acc);
void storeRGBStats(tqcore::CProperties& p, const Vec3f& min, const Vec3f& max, const Vec3f& avg, const Vec3f& acc);
void storeComplexStats(tqcore::CProperties& p, int32_t nPx, int32_t nPxNull, int32_t nPxSat, const Vec3f& min,
                       const Vec3f& max, const Vec3f& avg, const Vec3d& acc);

// Counts are kept in 64 bits while a tile is scanned and stored as int32, stopped at its
// largest value rather than wrapped.
inline int32_t SaturatedCount(int64_t n) { return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n); }

void fastlet_image2d_compare();
void remove_fastlet_image2d_compare();

}  // namespace tq_en_statistics

// A handler of a pixel type that "STATS" does not compute, on its own source module's trace
// module; the line is part of the error's text.
#define TQ_EN_STATISTICS_REFUSED_HANDLER(handler, module, line)                           \
  namespace tq_en_statistics {                                                            \
  namespace {                                                                             \
  TQ_TRACE_MODULE(module);                                                                \
  }                                                                                       \
  Result CImage2DHandlers::handler(Package&) {                                            \
    TQ_TRACE_SCOPE("tq_en_statistics::CImage2DHandlers::" #handler);                      \
    return TQ_ERROR_AT(___ct, line, "Not implemented");                                   \
  }                                                                                       \
  }
