// The console report of one image (pixel type, size, sub-image flag, identifier) and, on
// request, its statistics from the "STATS" and "STDDEV" analyzers, merged into the caller's
// property set.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "acc_image2d.h"
#include "acc_image2d_async_result.h"
#include "acc_image2d_model.h"
#include "acc_image2d_operation_manager.h"
#include "core_console.h"
#include "core_error.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "en_image2d_analysis.h"
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"

TQ_TRACE_MODULE("en_image2d_fastlet_dump_image2d");

namespace tq_en_image2d {

namespace {

constexpr const char* kRUN_STATS =
    "om.forAllTiles() .scheduleAnalyzer(\"STATS\", proStats) .onCompletion([&](const tqacc::CImage2DAsyncResult& ar) "
    "{ szRun = 0; proStats = ar.propertiesAt(0); }) .run()";
constexpr const char* kRUN_STDDEV =
    "om.forAllTiles() .scheduleAnalyzer(\"STDDEV\", proStats) .onCompletion([&](const tqacc::CImage2DAsyncResult& ar) "
    "{ szRun = 0; proStdDev = ar.propertiesAt(0); }) .run()";

// Formats one line into the thread's console buffer and writes it on the chosen channel.
template <typename... Args>
void Line(bool toErr, const char* format, Args... args) {
  auto buffer = tqcore::CConsole::GetThreadLocalBuffer();
  if constexpr (sizeof...(Args) == 0)
    std::snprintf(buffer.first, buffer.second, "%s", format);
  else
    std::snprintf(buffer.first, buffer.second, format, args...);
  if (toErr)
    tqcore::CConsole::GetInstance().err(buffer.first);
  else
    tqcore::CConsole::GetInstance().out(buffer.first);
}

// Failure lines always go to the error channel.
void Failure(const char* step, const tqcore::CError& error) { Line(true, "%s E=%s\n", step, error.message()); }

tqcore::CProperties FirstSet(const tqacc::CImage2DAsyncResult& result) {
  return 0 == result.propertiesCount() ? tqcore::CProperties() : result.propertiesAt(0);
}

void MergeInto(tqcore::CProperties& properties, const tqcore::CProperties& results, const char* step) {
  tqcore::CExpected<tqcore::CProperties> merged = tqcore::CProperties::Merge(properties, results);
  if (merged.isError())
    Failure(step, merged.error());
  else
    properties = merged.get();
}

// One analyzer over all tiles of the model's image; its first result set, or a failure line.
void RunStatistics(tqacc::CI2DOperationManager& om, const char* analyzer, const tqcore::CProperties& parameters,
                   tqcore::CProperties& results, const char* step, const tqcore::CCoreTrace& scope) {
  tqcore::CExpected<bool> done =
      RunAndWait(om, om.forAllTiles(), analyzer, parameters,
                 [&results](const tqacc::CImage2DAsyncResult& ar) { results = FirstSet(ar); }, scope);
  if (done.isError()) Failure(step, done.error());
}

// The line of one component: minimum, maximum, mean, sum, standard deviation.
void ComponentLine(bool toErr, const tqcore::CProperties& p, const char* label, const char* suffix) {
  const std::string s = suffix;
  Line(toErr, "\t\t%s => Min[%f] Max[%f] Avg[%f] Acc[%f] StdDev[%f]\n", label,
       double(tqcore::PGet<float>(p, "Min" + s, 0.0f)), double(tqcore::PGet<float>(p, "Max" + s, 0.0f)),
       double(tqcore::PGet<float>(p, "Avg" + s, 0.0f)), tqcore::PGet<double>(p, "Acc" + s, 0.0),
       double(tqcore::PGet<float>(p, "StdDev" + s, 0.0f)));
}

void DumpImage2D(const tqacc::CImage2D& image, tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tq_en_image2d::DumpImage2D");
  const bool dump = tqcore::PGet<bool>(properties, "dump", true);
  const bool toErr = tqcore::PGet<bool>(properties, "consoleErr", true);
  if (dump) {
    Line(toErr, "DUMP_IMAGE2D:\n");
    Line(toErr, "\tPT[%7s] W[%zu] H[%zu] SUB[%3s] ID[%zu]\n", tqacc::PixelTypeToString(image.info().type),
         size_t(image.widthInPixel()), size_t(image.heightInPixel()), image.isSubImage() ? "YES" : "NO",
         size_t(image.id()));
  }
  if (!tqcore::PGet<bool>(properties, "statistics", false)) return;

  {
    tqcore::CProperties proStats, proStdDev;
    // Declared before the manager, which hooks itself into the model, so that it ends last.
    tqacc::CImage2DModel model;
    tqacc::CI2DOperationManager om("Default");
    tqcore::CExpected<bool> attached = model.setImage(image, 0, 0);
    if (attached.isError()) {
      Failure("model.setImage(image, 0, 0)", attached.error());
    } else {
      om.setImageModel(&model);
      RunStatistics(om, "STATS", proStats, proStats, kRUN_STATS, ___ct);
      MergeInto(properties, proStats, "tqcore::CProperties::Merge(pro, proStats)");
      RunStatistics(om, "STDDEV", proStats, proStdDev, kRUN_STDDEV, ___ct);
      MergeInto(properties, proStdDev, "tqcore::CProperties::Merge(pro, proStdDev)");
    }
  }
  if (!dump) return;
  const tqcore::CProperties& p = properties;
  Line(toErr, "\tSTATISTICS:\n");
  Line(toErr, "\t\tNPx[%i] NPxNull[%i] NPxSat[%i] PercPxNull[%f] PercPxSatu[%f]\n", tqcore::PGet<int32_t>(p, "NPx", 0),
       tqcore::PGet<int32_t>(p, "NPxNull", 0), tqcore::PGet<int32_t>(p, "NPxSat", 0),
       tqcore::PGet<double>(p, "PercPxNull", 0.0), tqcore::PGet<double>(p, "PercPxSatu", 0.0));
  ComponentLine(toErr, p, "M", "");
  ComponentLine(toErr, p, "R", "R");
  ComponentLine(toErr, p, "C", "I");
}

}  // namespace

TQ_EN_IMAGE2D_ROW(dump_image2d, Row("IMAGE2D::DUMP", &DumpImage2D))

}  // namespace tq_en_image2d
