#include "core_auth_module.h"

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#include "core_abort.h"
#include "core_format.h"
#include "core_service_manager.h"
#include "core_service_terminal.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_auth_module");

namespace tqcore {

namespace {
// Single stores and loads: other threads see the old or the new value.
std::atomic<CTraceAuthModule*> gRegistered{nullptr};
std::atomic<CTraceAuthModule*> gDefault{nullptr};
std::atomic<uint32_t> gMode{CTraceAuthModule::kMODE_HANG};
CTraceAuthModule* gMade = nullptr;  // owned: the module of the last Make
}  // namespace

namespace {
// The module that authorises every call, made on first need and kept until the process ends.
CTraceAuthModule& DefaultModule() {
  static CTraceAuthModuleFromLambda defaultModule([](uint32_t, uint32_t, const char*, const char*) { return true; });
  if (gDefault.load(std::memory_order_acquire) == nullptr) gDefault.store(&defaultModule, std::memory_order_release);
  return defaultModule;
}
}  // namespace

CTraceAuthModule& CTraceAuthModule::GetInstance() {
  CTraceAuthModule& defaultModule = DefaultModule();
  CTraceAuthModule* registered = gRegistered.load(std::memory_order_acquire);
  if (registered != nullptr) return *registered;
  CTraceAuthModule* expected = nullptr;
  // A module registered meanwhile wins over the default.
  if (!gRegistered.compare_exchange_strong(expected, &defaultModule)) return *expected;
  return defaultModule;
}

CTraceAuthModule* CTraceAuthModule::RegisterAuthModule(CTraceAuthModule* module) {
  if (module == nullptr) return gRegistered.load(std::memory_order_acquire);
  return gRegistered.exchange(module);
}

void CTraceAuthModule::ResetAuthModule() {
  TQ_TRACE_SCOPE("tqcore::CTraceAuthModule::ResetAuthModule");
  // Made here when no scope has asked yet, so that a reset always drops the registered module.
  gRegistered.store(&DefaultModule(), std::memory_order_release);
}

CTraceAuthModule::Mode CTraceAuthModule::HandlingModeForUnauthorized() {
  return static_cast<Mode>(gMode.load(std::memory_order_relaxed));
}

void CTraceAuthModule::SetHandlingModeForUnauthorized(Mode mode) { gMode.store(mode, std::memory_order_relaxed); }

void CTraceAuthModule::manageUnauthorized(uint32_t signature, uint32_t threadOrdinal, const char* functionName,
                                          const char* moduleName) {
  // No scope is checked while a refusal is handled, this handling's own included.
  CCoreTrace::EnablePBFE(false);
  const char* fn = functionName ? functionName : "";
  const char* mod = moduleName ? moduleName : "";
  CCSTerminal& terminal = CCoreServiceManager::GetInstance().service<CCSTerminal>();
  terminal.reset();
  terminal.clear();
  thread_local char line[1024];
  terminal.printLn(TqF(line, sizeof(line), "** PBFE ENGAGED, Authorization Failed for %s/%s (sig=0x%08x, tho=%05u)", fn,
                       mod, signature, threadOrdinal));
  switch (HandlingModeForUnauthorized()) {
    case kMODE_HANG:
      terminal.printLn("** PBFE MODE: HANG, Waiting...");
      terminal.flush();
      while (!isAuthorized(signature, threadOrdinal, functionName, moduleName))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      terminal.printLn("** PBFE DISENGAGED, Recovering execution...");
      break;
    case kMODE_EXIT:
      terminal.flush();
      CAbort::GetInstance().exit(100);
      break;
    case kMODE_ABORT:
      terminal.flush();
      CAbort::GetInstance().abort("PBFE", "Unauthorized execution", 0, mod, fn);
      break;
    default:
      break;
  }
  terminal.flush();
  CCoreTrace::EnablePBFE(true);
}

CTraceAuthModule& CTraceAuthModuleFromLambda::Make(const Test& test) {
  TQ_TRACE_SCOPE("tqcore::CTraceAuthModuleFromLambda::Make");
  delete gMade;
  gMade = nullptr;
  gMade = new (std::nothrow) CTraceAuthModuleFromLambda(test);
  if (nullptr == gMade) {
    CAbort::GetInstance().bug("nullptr == m_pTam", "Could not allocate", __LINE__, ___ct.modName(), ___ct.funName());
    std::abort();  // no module to hand out
  }
  return *gMade;
}

}  // namespace tqcore
