// The validity check itself: a one-handler analyzer "IMG2DVAL" registered for the length of one
// check, run over every tile of a private image model; each tile answers "result" (bool) and
// the completion ANDs the answers.
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "acc_image2d_analyzer.h"
#include "acc_image2d_analyzer_from_lambda.h"
#include "acc_image2d_async_result.h"
#include "acc_image2d_model.h"
#include "acc_image2d_operation_manager.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_pixel_components.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_abort.h"
#include "core_array.h"
#include "core_error.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_image2d_analysis.h"
#include "en_image2d_validator.h"

namespace tq_en_image2d {

namespace {

constexpr const char* kANALYZER = "IMG2DVAL";

tqcore::CCoreTraceModule& Module() {
  static tqcore::CCoreTraceModule module("en_image2d_image2d_validator", nullptr);
  return module;
}

// Every check uses the one analyzer name, so checks of several threads take turns.
std::mutex& CheckMutex() {
  static std::mutex mutex;
  return mutex;
}

// The non-finite flag of the pixel queries: a floating-point sample that is NaN or infinite.
template <typename P>
inline bool NotFinite(const P& p) {
  using C = tqacc::detail::Components<P>;
  if constexpr (C::kKind == tqacc::detail::EKind::kFLOAT) {
    for (int i = 0; i < C::kN; ++i)
      if (!std::isfinite(C::Get(p, i))) return true;
  }
  return false;
}

// One tile: only the part inside the checked image (W x H) is read; it stops at the first
// non-finite sample.
template <typename P>
tqcore::CExpected<bool> CheckTile(tqacc::CImage2DAnalyzer::DataPackage& package, uint64_t W, uint64_t H) {
  tqcore::CCoreTraceModule& ___cm = Module();
  TQ_TRACE_SCOPE("tq_en_image2d::validateImgAnal::tile");
  bool verdict = tqcore::PGet<bool>(package.properties, "result", true);
  const tqacc::CImage2D& tile = package.imgInput;
  const uint64_t x0 = tile.tileX(), y0 = tile.tileY();
  const uint64_t cols = x0 >= W ? 0 : (tile.widthInPixel() < W - x0 ? tile.widthInPixel() : W - x0);
  const uint64_t rows = y0 >= H ? 0 : (tile.heightInPixel() < H - y0 ? tile.heightInPixel() : H - y0);
  if (verdict && cols > 0 && rows > 0) {
    tqacc::CImage2DPixelReader<P> reader(tile);
    tqcore::CArray<const P*, tqacc::kSCANLINE_ARRAY_SIZE> table;
    tqcore::CExpected<uint64_t> filled = reader.scanlineArrayAt(0, 0, rows, table);
    if (filled.isError()) return filled.error();
    for (uint64_t y = 0; verdict && y < filled.get(); ++y) {
      const P* pAput = table.at(y);
      if (nullptr == pAput) {
        TQ_BUG("nullptr == pAput", "Aput scan-line is NULL");
        return TQ_ERROR("Aput scan-line is NULL");
      }
      for (uint64_t x = 0; x < cols; ++x) {
        if (NotFinite(pAput[x])) {
          verdict = false;
          break;
        }
      }
    }
  }
  (void)tqcore::PSet<bool>(package.properties, "result", verdict);
  return true;
}

// Removes the analyzer of the given id when the check ends, whichever way.
class CArmedRemoval {
 public:
  CArmedRemoval(tqacc::CCSImage2DAnalyzerRegistry& registry, std::string id) : m_registry(registry), m_id(std::move(id)) {}
  CArmedRemoval(const CArmedRemoval&) = delete;
  CArmedRemoval& operator=(const CArmedRemoval&) = delete;
  ~CArmedRemoval() {
    if (!m_registry.contains(m_id)) return;
    tqcore::CExpected<bool> removed = m_registry.itemRemove(m_id);
    if (removed.isError()) (void)removed.error();
  }

 private:
  tqacc::CCSImage2DAnalyzerRegistry& m_registry;
  std::string m_id;
};

}  // namespace

template <typename P>
tqcore::CExpected<bool> validateImgAnal(const tqacc::CImage2D& image) {
  tqcore::CCoreTraceModule& ___cm = Module();
  TQ_TRACE_SCOPE("tq_en_image2d::validateImgAnal");
  std::lock_guard<std::mutex> turn(CheckMutex());
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DAnalyzerRegistry>();
  if (tqacc::CImage2DAnalyzer* stale = registry.itemByName(kANALYZER)) {
    tqcore::CExpected<bool> removed = registry.itemRemove(stale->id());
    if (removed.isError()) (void)removed.error();
  }
  const uint64_t W = image.widthInPixel(), H = image.heightInPixel();
  tqcore::CExpected<std::string> made = tqacc::CAnalyzerFromLambda<tqacc::CImage2DAnalyzer::Handler>::make(
      kANALYZER, [W, H](tqacc::CImage2DAnalyzer::DataPackage& package) { return CheckTile<P>(package, W, H); });
  if (made.isError()) return made.error();
  const CArmedRemoval removal(registry, made.get());

  bool valid = true;
  std::string failure;
  // Declared before the manager, which hooks itself into the model, so that it ends last.
  tqacc::CImage2DModel model;
  tqacc::CI2DOperationManager manager("Default");
  tqcore::CExpected<bool> attached = model.setImage(image, 0, 0);
  if (attached.isError()) return attached.error();
  manager.setImageModel(&model);
  tqcore::CExpected<bool> done = RunAndWait(
      manager, manager.forAllTiles(), kANALYZER, tqcore::CProperties(),
      [&valid, &failure](const tqacc::CImage2DAsyncResult& result) {
        for (uint64_t i = 0; valid && failure.empty() && i < result.propertiesCount(); ++i) {
          const tqcore::CProperties& set = result.propertiesAt(i);
          // A tile whose handler failed carries the framework's "error" text instead of a verdict.
          failure = tqcore::PGet<std::string>(set, "error", std::string());
          if (failure.empty()) valid = valid && tqcore::PGet<bool>(set, "result", true);
        }
      },
      ___ct);
  if (done.isError()) return done.error();
  if (!failure.empty()) return TQ_ERROR(failure.c_str());
  return valid;
}

#define TQ_EN_IMAGE2D_VALIDATE_INSTANCE(P, code) template tqcore::CExpected<bool> validateImgAnal<P>(const tqacc::CImage2D&);
TQ_EN_IMAGE2D_VALIDATED(TQ_EN_IMAGE2D_VALIDATE_INSTANCE)
#undef TQ_EN_IMAGE2D_VALIDATE_INSTANCE

}  // namespace tq_en_image2d
