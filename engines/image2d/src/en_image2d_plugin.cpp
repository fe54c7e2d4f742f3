// The plug-in's two entry points, which run the registration table, and the registry calls that
// every registrar and remover shares.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "acc_image2d_model.h"
#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_format.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "en_image2d_analysis.h"
#include "en_image2d_fastlets.h"
#include "en_image2d_rows.h"

namespace tq_en_image2d {

namespace {
struct STableRow {
  void (*add)();
  void (*remove)();
};
#define TQ_EN_IMAGE2D_ENTRY(x) {&fastlet_##x, &remove_fastlet_##x},
constexpr STableRow kTABLE[] = {TQ_EN_IMAGE2D_TABLE(TQ_EN_IMAGE2D_ENTRY)};
#undef TQ_EN_IMAGE2D_ENTRY
static_assert(sizeof(kTABLE) / sizeof(kTABLE[0]) == 30, "the registration table has thirty rows");
}  // namespace

tqacc::CCSFastletRegistry& FastletRegistry() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
}

void ReportRefusedAddition(const tqcore::CCoreTrace& registrar, const tqcore::CError& error) {
  tqcore::CAbort::GetInstance().bug("expFAdd.isError()", error.message(), __LINE__, registrar.modName(),
                                    registrar.funName() ? registrar.funName() : "");
}

void RemoveNames(const tqcore::CCoreTrace& remover, std::initializer_list<const char*> names, const char* failedCall) {
  tqacc::CCSFastletRegistry& fsr = FastletRegistry();
  for (const char* name : names) {
    if (!fsr.contains(name)) continue;
    tqcore::CExpected<bool> removed = fsr.fastletRemove(name);
    if (!removed.isError()) continue;
    const tqcore::CError error = removed.error();
    if (nullptr != failedCall) remover.logE(nullptr, "%s E=%s", failedCall, error.message());
  }
}

namespace {
constexpr uint64_t kWAIT_LIMIT_DEFAULT_MS = 600000;

uint64_t WaitLimitMs() {
  tqcore::CCoreServiceManager& services = tqcore::CCoreServiceManager::GetInstance();
  std::string text = services.service<tqcore::CCSGlobals>().get<std::string>(kWAIT_LIMIT_KEY, "");
  if (text.empty()) text = services.service<tqcore::CCSConfiguration>().get<std::string>(kWAIT_LIMIT_KEY, "");
  if (text.empty()) return kWAIT_LIMIT_DEFAULT_MS;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  return (end == text.c_str() || *end != '\0') ? kWAIT_LIMIT_DEFAULT_MS : uint64_t(value);
}
}  // namespace

tqcore::CExpected<bool> RunAndWait(tqacc::CI2DOperationManager& manager, tqacc::CI2DOperationSelector& selector,
                                   const char* analyzer, const tqcore::CProperties& parameters,
                                   const std::function<void(const tqacc::CImage2DAsyncResult&)>& take,
                                   const tqcore::CCoreTrace& ___ct) {
  // Shared with the callback, which the selector keeps after this call.
  auto pending = std::make_shared<int>(1);
  tqcore::CExpected<uint64_t> run = selector.scheduleAnalyzer(analyzer, parameters, 0)
                                        .onCompletion([pending, take](const tqacc::CImage2DAsyncResult& result) {
                                          if (0 == *pending) return;
                                          *pending = 0;
                                          take(result);
                                        })
                                        .run();
  if (run.isError()) return run.error();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitLimitMs());
  char text[160];
  while (0 != *pending) {
    manager.monitor(0);
    if (0 == *pending) break;
    const tqacc::CImage2DModel* model = manager.imageModel();
    if (nullptr == model || !model->analysisExecutorPending())
      return TQ_ERROR(tqcore::TqF(text, sizeof(text), "Analysis %s ended without a result", analyzer));
    if (std::chrono::steady_clock::now() > limit)
      return TQ_ERROR(tqcore::TqF(text, sizeof(text), "Analysis %s timed out", analyzer));
    std::this_thread::yield();
  }
  return true;
}

}  // namespace tq_en_image2d

#define TQ_EN_IMAGE2D_ENTRY_POINT extern "C" __attribute__((visibility("default")))

TQ_EN_IMAGE2D_ENTRY_POINT void tq_acc_plugin_init() {
  for (const auto& row : tq_en_image2d::kTABLE) row.add();
}

// Same order as the init, not reversed.
TQ_EN_IMAGE2D_ENTRY_POINT void tq_acc_plugin_teardown() {
  for (const auto& row : tq_en_image2d::kTABLE) row.remove();
}
