// The acquisition time of an image line and the satellite position at a time, from the
// product's VNIR time grid and its GPS ancillary records. Times are seconds since
// 2000-01-01T00:00; the time grid holds days on that scale.
#include <algorithm>
#include <cmath>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image2d_writer.h"
#include "core_buffer_heap.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "en_coordconv_vaveru_private.h"

namespace tq_en_coordconv_vaveru {
namespace {

constexpr uint64_t kMAX_SAMPLES = 13;
// 7300 days from the GPS week epoch (1980-01-06) to 2000-01-01, in weeks.
constexpr double kWEEKS_TO_2000 = 1042.857142857143;
constexpr double kSAME_TIME = 2.220446049250313e-15;

constexpr const char* kTIME_KEY = "GEOLOC_VNIR_Time";

// The ten record datasets in reading order.
enum Record { kPOS_X, kPOS_Y, kPOS_Z, kVEL_X, kVEL_Y, kVEL_Z, kWEEK, kSECONDS, kCORRUPTED, kMISSING, kRECORDS };
constexpr const char* kRECORD_PATHS[kRECORDS] = {
    "Info/Ancillary/PVSdata/Wgs84_pos_x",  "Info/Ancillary/PVSdata/Wgs84_pos_y",
    "Info/Ancillary/PVSdata/Wgs84_pos_z",  "Info/Ancillary/PVSdata/Wgs84_vel_x",
    "Info/Ancillary/PVSdata/Wgs84_vel_y",  "Info/Ancillary/PVSdata/Wgs_84_vel_z",
    "Info/Ancillary/PVSdata/Week_Number",  "Info/Ancillary/PVSdata/GPS_Time_of_Last_Position",
    "Info/Header/Frame_Corrupted",         "Info/Header/Frame_Missing"};
constexpr SampleKind kRECORD_KINDS[kRECORDS] = {SampleKind::kReal,     SampleKind::kReal,    SampleKind::kReal,
                                                SampleKind::kReal,     SampleKind::kReal,    SampleKind::kReal,
                                                SampleKind::kUnsigned, SampleKind::kReal,    SampleKind::kUnsigned,
                                                SampleKind::kUnsigned};

// Pairs of datasets whose widths, then heights, must agree, with the message of a mismatch.
struct SShapePair {
  Record a, b;
  const char* width;
  const char* height;
};
constexpr SShapePair kSHAPE_PAIRS[] = {
    {kSECONDS, kWEEK, "GPS_Time_of_Last_Position!=Week_Number (W)", "GPS_Time_of_Last_Position!=Week_Number (H)"},
    {kWEEK, kPOS_X, "Week_Number!=Wgs84_pos_x  (W)", "Week_Number!=Wgs84_pos_x  (H)"},
    {kPOS_X, kPOS_Y, "Wgs84_pos_x!=Wgs84_pos_y  (W)", "Wgs84_pos_x!=Wgs84_pos_y  (H)"},
    {kPOS_Y, kPOS_Z, "Wgs84_pos_y!=Wgs84_pos_z  (W)", "Wgs84_pos_y!=Wgs84_pos_z  (H)"},
    {kPOS_Z, kVEL_X, "Wgs84_pos_z!=Wgs84_vel_x  (W)", "Wgs84_pos_z!=Wgs84_vel_x  (H)"},
    {kVEL_X, kVEL_Y, "Wgs84_vel_x!=Wgs84_vel_y  (W)", "Wgs84_vel_x!=Wgs84_vel_y  (H)"},
    {kVEL_Y, kVEL_Z, "Wgs84_vel_y!=Wgs_84_vel_z (W)", "Wgs84_vel_y!=Wgs_84_vel_z (H)"}};

tqcore::CError ShapeError(const tqcore::CCoreTrace& caller, const tqacc::CImage2D (&d)[kRECORDS]) {
  for (const SShapePair& p : kSHAPE_PAIRS)
    if (d[p.a].widthInPixel() != d[p.b].widthInPixel()) return TQ_ERROR_AT(caller, __LINE__, p.width);
  for (const SShapePair& p : kSHAPE_PAIRS)
    if (d[p.a].heightInPixel() != d[p.b].heightInPixel()) return TQ_ERROR_AT(caller, __LINE__, p.height);
  const tqacc::CImage2D &corrupted = d[kCORRUPTED], &missing = d[kMISSING];
  if (missing.heightInPixel() != corrupted.heightInPixel())
    return TQ_ERROR_AT(caller, __LINE__, "infoCorrFrame!=infoMissFrame (H)");
  if (missing.widthInPixel() != corrupted.widthInPixel())
    return TQ_ERROR_AT(caller, __LINE__, "infoCorrFrame!=infoMissFrame (W)");
  if (corrupted.heightInPixel() != d[kVEL_Y].heightInPixel())
    return TQ_ERROR_AT(caller, __LINE__, "infoCorrFrame!=sL1InfoAncillary (H)");
  if (corrupted.widthInPixel() != d[kVEL_Y].widthInPixel())
    return TQ_ERROR_AT(caller, __LINE__, "infoCorrFrame!=sL1InfoAncillary (W)");
  return tqcore::CError::GetNIL();
}

struct SSample {
  double t;
  double p[3];
};

}  // namespace

tqcore::CExpected<double, tqcore::CError> line_time(const tqacc::CImage2D& timeGrid, uint64_t row,
                                                    const tqcore::CCoreTrace& caller) {
  if (row >= timeGrid.heightInPixel()) return TQ_ERROR_AT(caller, __LINE__, "Acquisition line outside the time grid");
  auto expDays = Sample(caller, timeGrid, kTIME_KEY, row, 0, SampleKind::kReal);
  if (expDays.isError()) return expDays.error();
  const double v = expDays.get() * 86400.0;
  if (v <= 0.0) return TQ_ERROR_AT(caller, __LINE__, "Acquisition time is less than zero!");
  return v;
}

tqcore::CExpected<bool, tqcore::CError> satellite_state_at(const tqacc::CHDLoaderRef& product,
                                                           const tqacc::CImage2D& timeGrid, double t,
                                                           tqmath::Vec3d& position, const tqcore::CCoreTrace& caller) {
  tqacc::CImage2D d[kRECORDS];
  for (int i = 0; i < kRECORDS; ++i) {
    auto exp = Dataset(product, kRECORD_PATHS[i]);
    if (exp.isError()) return exp.error();
    d[i] = exp.get();
  }
  const tqcore::CError shape = ShapeError(caller, d);
  if (!shape.isNIL()) return shape;
  // Every record is read by its stored type; the checks come before any sample is used.
  for (int i = 0; i < kRECORDS; ++i) {
    const tqcore::CError refused = CheckSampleType(caller, d[i], kRECORD_PATHS[i], kRECORD_KINDS[i]);
    if (!refused.isNIL()) return refused;
  }
  const tqcore::CError timeRefused = CheckSampleType(caller, timeGrid, kTIME_KEY, SampleKind::kReal);
  if (!timeRefused.isNIL()) return timeRefused;

  auto expFrames = product.mapped<std::vector<tqmath::Vec<unsigned char, 2>>>("VNIRCorruptedFrameList");
  if (expFrames.isError()) return expFrames.error();
  auto expSynch = product.mapped<float>("Synch_Time");
  if (expSynch.isError()) return expSynch.error();
  const std::vector<tqmath::Vec<unsigned char, 2>>& frames = expFrames.get();
  if (frames.size() != timeGrid.heightInPixel())
    return TQ_ERROR_AT(caller, __LINE__, "Size Mismatch L1VNIRCorruptedFrameList_vu8 and imgTime");

  // The frame timing rebuilt from the first valid frame and the frame period; kept in double
  // precision whatever the time grid's own type.
  tqacc::CImage2D::Info info{};
  info.szWidthInPixel = timeGrid.info().szWidthInPixel;
  info.szHeightInPixel = timeGrid.info().szHeightInPixel;
  info.type = tqacc::REAL64;
  auto expRegular = tqacc::CImage2DCreator::CreateInRAM(info, caller, __LINE__);
  if (expRegular.isError()) return expRegular.error();
  tqacc::CImage2D regular = expRegular.get();
  uint64_t i0 = 0;
  while (i0 < frames.size() && !(0 == frames[i0].m_v[0] && 0 == frames[i0].m_v[1])) ++i0;
  if (i0 == frames.size()) return TQ_ERROR_AT(caller, __LINE__, "NO VALID FRAMES FOUND!!!");
  auto expFirst = Sample(caller, timeGrid, kTIME_KEY, i0, 0, SampleKind::kReal);
  if (expFirst.isError()) return expFirst.error();
  const double step = static_cast<double>(expSynch.get());
  const double t0 = expFirst.get() * 86400.0 - static_cast<double>(i0) * step;
  {
    tqacc::CImage2DWriter writer(regular);
    for (uint64_t r = 0; r < regular.heightInPixel(); ++r) {
      auto expLine = writer.scanlineAt(0, r);
      if (expLine.isError()) return expLine.error();
      auto* line = reinterpret_cast<double*>(expLine.get());
      for (uint64_t c = 0; c < regular.widthInPixel(); ++c) line[c] = static_cast<double>(r) * step + t0;
    }
  }
  auto minimum = LookUp<SigImage2DMin>(TQ_FASTLET_IMAGE2D_MIN, caller);
  tqcore::CProperties result;
  tqcore::CHeapBuffer where = tqcore::CHeapBuffer::Create(32, 0, caller, __LINE__);
  const uint64_t x0 = 0, x1 = regular.widthInPixel() - 1, y0 = 0, y1 = regular.heightInPixel() - 1;
  auto expMin = minimum(regular, x0, x1, y0, y1, result, where);
  if (expMin.isError()) return expMin.error();
  const double tStart = tqcore::PGet<double>(result, "value", 0.0);

  auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
  const double tol = configuration.get<double>("ops.gps_validation_tol", 5.0);
  const double compensation = configuration.get<double>("ops.gps_compensation_factor", -18.0);

  const uint64_t records = d[kCORRUPTED].heightInPixel();
  auto value = [&](Record r, uint64_t row) { return Sample(caller, d[r], kRECORD_PATHS[r], row, 0, kRECORD_KINDS[r]); };
  auto flagged = [&](uint64_t row, bool& out) -> tqcore::CError {
    auto c = value(kCORRUPTED, row);
    if (c.isError()) return c.error();
    auto m = value(kMISSING, row);
    if (m.isError()) return m.error();
    out = 0.0 != c.get() || 0.0 != m.get();
    return tqcore::CError::GetNIL();
  };
  auto sampleAt = [&](uint64_t row, SSample& s) -> tqcore::CError {
    auto w = value(kWEEK, row);
    if (w.isError()) return w.error();
    auto sec = value(kSECONDS, row);
    if (sec.isError()) return sec.error();
    s.t = ((((w.get() - kWEEKS_TO_2000) * 60) * 60) * 24) * 7 + sec.get() + compensation;
    for (int k = 0; k < 3; ++k) {
      auto p = value(static_cast<Record>(kPOS_X + k), row);
      if (p.isError()) return p.error();
      s.p[k] = p.get();
    }
    return tqcore::CError::GetNIL();
  };

  uint64_t k = 0;
  for (; k < records; ++k) {
    bool bad = true;
    const tqcore::CError e = flagged(k, bad);
    if (!e.isNIL()) return e;
    if (!bad) break;
  }
  if (k == records) return TQ_ERROR_AT(caller, __LINE__, "NO VALID FRAMES FOUND!!!");
  std::vector<SSample> samples(1);
  const tqcore::CError firstError = sampleAt(k, samples[0]);
  if (!firstError.isNIL()) return firstError;
  if (std::fabs(tStart - samples[0].t) > tol)
    return TQ_ERROR_AT(caller, __LINE__, "SANITY CHECK - Defensive coherency check");
  double tLast = samples[0].t;
  for (uint64_t j = k + 1; j < records; ++j) {
    bool bad = true;
    const tqcore::CError e = flagged(j, bad);
    if (!e.isNIL()) return e;
    SSample s{};
    const tqcore::CError se = sampleAt(j, s);
    if (!se.isNIL()) return se;
    if (std::fabs(s.t - tLast) < kSAME_TIME || bad) continue;
    samples.push_back(s);
    tLast = s.t;
  }
  // At most 13 samples take part: the 13 consecutive accepted ones centred on the sample
  // nearest t (the window slides to stay inside the list).
  uint64_t first = 0, count = samples.size();
  if (count > kMAX_SAMPLES) {
    uint64_t nearest = 0;
    for (uint64_t i = 1; i < count; ++i)
      if (std::fabs(samples[i].t - t) < std::fabs(samples[nearest].t - t)) nearest = i;
    first = nearest < kMAX_SAMPLES / 2 ? 0 : std::min(nearest - kMAX_SAMPLES / 2, count - kMAX_SAMPLES);
    count = kMAX_SAMPLES;
  }
  double sum[3] = {0.0, 0.0, 0.0};
  for (uint64_t i = first; i < first + count; ++i) {
    double num = 1.0, den = 1.0;
    for (uint64_t j = first; j < first + count; ++j) {
      if (j == i) continue;
      num *= t - samples[j].t;
      den *= samples[i].t - samples[j].t;
    }
    if (0.0 == den) return TQ_ERROR_AT(caller, __LINE__, "ERROR! Denominator equal to zero");
    const double w = num / den;
    for (int c = 0; c < 3; ++c) sum[c] += w * samples[i].p[c];
  }
  position = tqmath::Vec3d{sum[0], sum[1], sum[2]};
  return true;
}

}  // namespace tq_en_coordconv_vaveru
