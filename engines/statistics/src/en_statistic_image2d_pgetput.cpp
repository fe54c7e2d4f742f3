// The load and store steps of the slot result sets of "STATS": a load step seeds the keys a
// slot does not hold yet with their start values and reads every key into the handler's
// accumulators; a store step writes the accumulators back.
#include <cfloat>

#include "core_abort.h"
#include "core_property_io.h"
#include "core_trace.h"
#include "en_statistics.h"
#include "math_type_system.h"

namespace tq_en_statistics {

namespace {
TQ_TRACE_MODULE("en_statistic_image2d_pgetput");
}

// A failed write means the memory ran out: there is no result set left to work on.
template <typename T>
void PutKey(tqcore::CProperties& p, const char* key, const T& value) {
  tqcore::CExpected<uint64_t> stored = tqcore::PSet<T>(p, key, value);
  if (stored.isError()) {
    TQ_TRACE_SCOPE("tq_en_statistics::PutKey");
    TQ_BUG("stored.isError()", stored.error().message());
  }
}
template void PutKey<int32_t>(tqcore::CProperties&, const char*, const int32_t&);
template void PutKey<uint8_t>(tqcore::CProperties&, const char*, const uint8_t&);
template void PutKey<float>(tqcore::CProperties&, const char*, const float&);
template void PutKey<double>(tqcore::CProperties&, const char*, const double&);
template void PutKey<Vec3f>(tqcore::CProperties&, const char*, const Vec3f&);

namespace {

// The key's start value when the slot has none, then its value (the read default when it is
// stored with another type).
template <typename T>
T Load(tqcore::CProperties& p, const char* key, const T& start, const T& fallback) {
  if (!p.contains(key)) PutKey<T>(p, key, start);
  return tqcore::PGet<T>(p, key, fallback);
}

constexpr float kFMAX = FLT_MAX;
const Vec3f kZero3f{0.0f, 0.0f, 0.0f};

void LoadCounts(tqcore::CProperties& p, int32_t& nPx, int32_t& nPxNull, int32_t& nPxSat) {
  nPx = Load<int32_t>(p, "NPx", 0, 0);
  nPxNull = Load<int32_t>(p, "NPxNull", 0, 0);
  nPxSat = Load<int32_t>(p, "NPxSat", 0, 0);
}

void LoadParameters(tqcore::CProperties& p, uint8_t& satMode, double& nullVal, uint8_t& hasNilPixel) {
  satMode = Load<uint8_t>(p, "SatMode", 0, 0);
  nullVal = Load<double>(p, "NullVal", 0.0, 0.0);
  hasNilPixel = Load<uint8_t>(p, "hasNilPixel", 0, 0);
}

// The four statistics of one quantity: keys "Min<s>", "Max<s>", "Avg<s>", "Acc<s>".
struct SQuantityKeys {
  const char* min;
  const char* max;
  const char* avg;
  const char* acc;
};
constexpr SQuantityKeys kQuantities[3] = {{"Min", "Max", "Avg", "Acc"},
                                          {"MinR", "MaxR", "AvgR", "AccR"},
                                          {"MinI", "MaxI", "AvgI", "AccI"}};

void StoreCounts(tqcore::CProperties& p, int32_t nPx, int32_t nPxNull, int32_t nPxSat) {
  PutKey<int32_t>(p, "NPx", nPx);
  PutKey<int32_t>(p, "NPxNull", nPxNull);
  PutKey<int32_t>(p, "NPxSat", nPxSat);
}

}  // namespace

void loadScalarStats(tqcore::CProperties& p, int32_t& nPx, int32_t& nPxNull, int32_t& nPxSat, float& min, float& max,
                     float& avg, double& acc, uint8_t& satMode, double& nullVal, uint8_t& hasNilPixel) {
  LoadCounts(p, nPx, nPxNull, nPxSat);
  min = Load<float>(p, "Min", kFMAX, 0.0f);
  max = Load<float>(p, "Max", -kFMAX, 0.0f);
  avg = Load<float>(p, "Avg", 0.0f, 0.0f);
  acc = Load<double>(p, "Acc", 0.0, 0.0);
  LoadParameters(p, satMode, nullVal, hasNilPixel);
}

Vec3f ChannelMinStart(bool floatChannels) {
  return floatChannels ? Vec3f{kFMAX, kFMAX, kFMAX} : Vec3f{255.0f, 255.0f, 255.0f};
}

Vec3f ChannelMaxStart(bool floatChannels) { return floatChannels ? Vec3f{-kFMAX, -kFMAX, -kFMAX} : kZero3f; }

void loadRGBStats(tqcore::CProperties& p, Vec3f& min, Vec3f& max, Vec3f& avg, Vec3f& acc, bool floatChannels) {
  const Vec3f minStart = ChannelMinStart(floatChannels);
  const Vec3f maxStart = ChannelMaxStart(floatChannels);
  min = Load<Vec3f>(p, "vRGBMin", minStart, minStart);
  max = Load<Vec3f>(p, "vRGBMax", maxStart, maxStart);
  avg = Load<Vec3f>(p, "vRGBAvg", kZero3f, kZero3f);
  acc = Load<Vec3f>(p, "vRGBAcc", kZero3f, kZero3f);
}

void loadComplexStats(tqcore::CProperties& p, int32_t& nPx, int32_t& nPxNull, int32_t& nPxSat, Vec3f& min, Vec3f& max,
                      Vec3f& avg, Vec3d& acc, uint8_t& satMode, double& nullVal, uint8_t& hasNilPixel) {
  LoadCounts(p, nPx, nPxNull, nPxSat);
  for (size_t k = 0; k < 3; ++k) {
    const SQuantityKeys& keys = kQuantities[k];
    min.m_v[k] = Load<float>(p, keys.min, kFMAX, 0.0f);
    max.m_v[k] = Load<float>(p, keys.max, -kFMAX, 0.0f);
    avg.m_v[k] = Load<float>(p, keys.avg, 0.0f, 0.0f);
    acc.m_v[k] = Load<double>(p, keys.acc, 0.0, 0.0);
  }
  LoadParameters(p, satMode, nullVal, hasNilPixel);
}

void storeScalarStats(tqcore::CProperties& p, int32_t nPx, int32_t nPxNull, int32_t nPxSat, float min, float max,
                      float avg, double acc) {
  StoreCounts(p, nPx, nPxNull, nPxSat);
  PutKey<float>(p, "Min", min);
  PutKey<float>(p, "Max", max);
  PutKey<float>(p, "Avg", avg);
  PutKey<double>(p, "Acc", acc);
}

void storeRGBStats(tqcore::CProperties& p, const Vec3f& min, const Vec3f& max, const Vec3f& avg, const Vec3f& acc) {
  PutKey<Vec3f>(p, "vRGBMin", min);
  PutKey<Vec3f>(p, "vRGBMax", max);
  PutKey<Vec3f>(p, "vRGBAvg", avg);
  PutKey<Vec3f>(p, "vRGBAcc", acc);
}

void storeComplexStats(tqcore::CProperties& p, int32_t nPx, int32_t nPxNull, int32_t nPxSat, const Vec3f& min,
                       const Vec3f& max, const Vec3f& avg, const Vec3d& acc) {
  StoreCounts(p, nPx, nPxNull, nPxSat);
  for (size_t k = 0; k < 3; ++k) {
    const SQuantityKeys& keys = kQuantities[k];
    PutKey<float>(p, keys.min, min.m_v[k]);
    PutKey<float>(p, keys.max, max.m_v[k]);
    PutKey<float>(p, keys.avg, avg.m_v[k]);
    PutKey<double>(p, keys.acc, acc.m_v[k]);
  }
}

}  // namespace tq_en_statistics
