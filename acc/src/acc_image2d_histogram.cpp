// The image histogram: runs the "HISTOGRAM" analyzer over all tiles of an image, waits for
// its result, then reads back the bin tables that it left in the working directory.
#include "acc_image2d_histogram.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "acc_image2d_async_result.h"
#include "acc_image2d_histogram_module.h"
#include "acc_image2d_model.h"
#include "acc_image2d_operation_manager.h"
#include "core_buffer_disk.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_error.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_strings.h"
#include "core_strings_from.h"
#include "math_type_system.h"

TQ_TRACE_MODULE("acc_image2d_histogram");

namespace tqacc {

namespace detail {
tqcore::CCoreTraceModule& Image2DHistogramTraceModule() { return ___cm; }
}  // namespace detail

static_assert(sizeof(CImage2DHistogram) == 16 * sizeof(float), "sixteen statistics");

namespace {

constexpr int kNBINS = 65536;

// A value of the globals, else of the configuration, else the fallback; empty counts as unset.
std::string Setting(const std::string& key, const std::string& fallback) {
  tqcore::CCoreServiceManager& services = tqcore::CCoreServiceManager::GetInstance();
  std::string value = services.service<tqcore::CCSGlobals>().get<std::string>(key, "");
  if (value.empty()) value = services.service<tqcore::CCSConfiguration>().get<std::string>(key, "");
  return value.empty() ? fallback : value;
}

std::string WorkingDirectory() {
  tqcore::CCoreServiceManager& services = tqcore::CCoreServiceManager::GetInstance();
  std::string dir = services.service<tqcore::CCSGlobals>().get<std::string>("working_dir", "");
  if (dir.empty()) dir = services.service<tqcore::CCSConfiguration>().get<std::string>("system.tmp", "");
  if (dir.empty()) return std::string(".");
  std::replace(dir.begin(), dir.end(), '\\', '/');
  return dir;
}

uint64_t WaitLimitMs() {
  const std::string text = Setting(CImage2DHistogram::kWAIT_LIMIT_KEY, "");
  if (text.empty()) return CImage2DHistogram::kWAIT_LIMIT_DEFAULT_MS;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  return (end == text.c_str() || *end != '\0') ? CImage2DHistogram::kWAIT_LIMIT_DEFAULT_MS : uint64_t(value);
}

// The id names files: it must stay a plain name inside the working directory.
bool IsPlainName(const std::string& id) {
  return !id.empty() && std::string::npos == id.find('/') && std::string::npos == id.find('\\') &&
         std::string::npos == id.find("..");
}

}  // namespace

tqcore::CExpected<bool> CImage2DHistogram::operator()(const CImage2D& image, std::vector<tqcore::CHeapBuffer>& tables,
                                                      const tqcore::CProperties& parameters) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHistogram::operator()");
  *this = CImage2DHistogram();
  std::string control;
  tqcore::CExpected<bool> computed = compute(image, control, parameters);
  if (computed.isError()) return computed.error();
  tqcore::CExpected<bool> analyzed = analyze(control, tables);
  if (analyzed.isError()) return analyzed.error();
  return true;
}

tqcore::CExpected<bool> CImage2DHistogram::compute(const CImage2D& image, std::string& control,
                                                   const tqcore::CProperties& parameters) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHistogram::compute");
  // Declared first, so that the manager, which has hooked itself into it, ends before it.
  CImage2DModel model;
  (void)model.setImage(image, 0, 0);
  CI2DOperationManager manager("OM-DEFAULT");
  manager.setImageModel(&model);
  if (model.managedImage().isNIL()) return TQ_ERROR("NIL input");

  tqcore::CProperties copy = parameters;
  (void)tqcore::PSet<int>(copy, "NBins", kNBINS);
  // Vector statistics are decoded by the math library's type registration.
  (void)tqmath::CInfo::GetInstance();

  bool done = false;
  bool failed = false;
  tqcore::CExpected<uint64_t> run =
      manager.forAllTiles()
          .scheduleAnalyzer("HISTOGRAM", copy, 4 * kNBINS)
          .onCompletion([&](const CImage2DAsyncResult& result) {
            done = true;
            if (0 == result.propertiesCount() || !result.propertiesAt(0).contains("OutputID")) {
              failed = true;
              control.clear();
              return;
            }
            const tqcore::CProperties& p = result.propertiesAt(0);
            control = tqcore::PGet<std::string>(p, "OutputID", "");
            if (1 == tqcore::PGet<int>(p, "MinMaxAvg", 0)) {
              const tqmath::Vec<float, 3> zero{};
              const tqmath::Vec<float, 3> mn = tqcore::PGet<tqmath::Vec<float, 3>>(p, "vRGBMin", zero);
              const tqmath::Vec<float, 3> mx = tqcore::PGet<tqmath::Vec<float, 3>>(p, "vRGBMax", zero);
              const tqmath::Vec<float, 3> av = tqcore::PGet<tqmath::Vec<float, 3>>(p, "vRGBAvg", zero);
              const tqmath::Vec<float, 3> sd = tqcore::PGet<tqmath::Vec<float, 3>>(p, "vRGBStdDev", zero);
              char text[512];
              std::snprintf(text, sizeof(text), "|%f|%f|%f|%f|%f|%f|%f|%f|%f|%f|%f|%f|%f|%f|%f|%f",
                            double(tqcore::PGet<float>(p, "Min", 0.0f)), double(tqcore::PGet<float>(p, "Max", 0.0f)),
                            double(tqcore::PGet<float>(p, "Avg", 0.0f)), double(tqcore::PGet<float>(p, "StdDev", 0.0f)),
                            double(mn.x()), double(mn.y()), double(mn.z()), double(mx.x()), double(mx.y()),
                            double(mx.z()), double(av.x()), double(av.y()), double(av.z()), double(sd.x()),
                            double(sd.y()), double(sd.z()));
              control += text;
            }
          })
          .run();
  if (run.isError()) return run.error();

  // Waits, yielding, for the completion; it ends early when the model has nothing left that
  // could bring one, and after the configured limit.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitLimitMs());
  while (!done) {
    manager.monitor(10);
    if (done) break;
    if (!model.analysisExecutorPending()) return TQ_ERROR("Histogram analysis ended without a result");
    if (std::chrono::steady_clock::now() > limit) return TQ_ERROR("Histogram analysis timed out");
    std::this_thread::yield();
  }
  if (failed) return TQ_ERROR("Engine error detected");
  return true;
}

tqcore::CExpected<bool> CImage2DHistogram::analyze(const std::string& control, std::vector<tqcore::CHeapBuffer>& tables) {
  TQ_TRACE_SCOPE("tqacc::CImage2DHistogram::analyze");
  if (control.empty()) return TQ_ERROR("Empty control string");
  const std::vector<std::string> fields = tqcore::split(control, "\\|");
  // A text without fields names no tables; one with a separator but no id names a bad one.
  const bool separated = std::string::npos != control.find('|');
  if (fields.size() < 2 && !separated) return true;
  if (!fields.empty() && "E" == fields[0]) return TQ_ERROR("Histogram failed");
  const std::string id = fields.size() >= 2 ? fields[1] : std::string();
  if (!IsPlainName(id)) return TQ_ERROR("Bad output id");

  static const char* const kColour[] = {"R", "G", "B"};
  static const char* const kCombined[] = {"M"};
  const bool combined = "C" == fields[0];
  const char* const* channels = combined ? kCombined : kColour;
  const size_t channelCount = combined ? 1 : 3;
  for (size_t c = 0; c < channelCount; ++c) {
    const std::string path = WorkingDirectory() + "/histogram-" + channels[c] + "-" + id + ".dat";
    tqcore::CDiskBuffer file(path.c_str(), tqcore::CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
    if (file.isNIL()) continue;  // a missing table is no error
    tqcore::CBufferReader reader(file);
    const uint64_t count = reader.countInBytes();
    tqcore::CHeapBuffer table = tqcore::CHeapBuffer::Create(count, 0, ___ct, __LINE__);
    if (table.isNIL()) return TQ_ERROR("Could not allocate buffer");
    tqcore::CBufferWriter writer(table);
    tqcore::CExpected<uint64_t> copied = reader.readBytesAt(0, count, writer);
    if (copied.isError()) return copied.error();
    tables.push_back(table);
  }

  if (fields.size() >= 18) {
    float values[16];
    for (size_t i = 0; i < 16; ++i) {
      tqcore::CExpected<float> v = tqcore::FromString<float>(fields[2 + i]);
      if (v.isError()) return v.error();
      values[i] = v.get();
    }
    fMin = values[0];
    fMax = values[1];
    fAvg = values[2];
    fStdDev = values[3];
    tqmath::Vec<float, 3>* vectors[] = {&vRGBMin, &vRGBMax, &vRGBAvg, &vRGBStdDev};
    for (size_t v = 0; v < 4; ++v) *vectors[v] = tqmath::Vec<float, 3>{values[4 + 3 * v], values[5 + 3 * v], values[6 + 3 * v]};
  }
  return true;
}

}  // namespace tqacc
