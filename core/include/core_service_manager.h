#pragma once
// The process's service manager: services register under their type name and are found by
// it from any library of the process (one registry per process). The thread that first asks
// for the manager is the process's main thread; that first call also creates and registers
// the core's built-in services.
#include <cstdint>
#include <functional>
#include <thread>
#include "core_abort.h"
#include "core_expected.h"
#include "core_export.h"
#include "core_format.h"
#include "core_service.h"
#include "core_trace.h"

namespace tqcore {

class TQCORE_API CCoreServiceManager {
 public:
  static CCoreServiceManager& GetInstance();
  ~CCoreServiceManager();
  CCoreServiceManager(const CCoreServiceManager&) = delete;
  CCoreServiceManager& operator=(const CCoreServiceManager&) = delete;

  CExpected<bool> registerService(CCoreService& service);
  CExpected<bool> unregisterService(const char* type);
  bool exists(const char* type) const;
  void enumerateServices(const std::function<void(CCoreService&)>& visitor) const;

  // The registered service of type T (found by T::Type()); a bug report when there is none.
  template <typename T>
  T& service() {
    TQ_TRACE_MODULE("core_service_manager");
    TQ_TRACE_SCOPE("tqcore::CCoreServiceManager::service");
    CCoreService* pService = serviceByType(T::Type());
    if (nullptr == pService) {
      thread_local char message[128];
      TQ_BUG("nullptr == pService", TqF(message, sizeof(message), "No such service: %s", T::Type()));
      // There is no object to hand out: a handler that returns cannot continue the lookup.
      std::abort();
    }
    return *static_cast<T*>(pService);
  }

  static std::thread::id GetMainThreadID();
  // 64-bit FNV-1a of the main thread's 32-bit id (the number log records carry).
  static uint64_t GetMainThreadIDAsNumber();

 protected:
  CCoreServiceManager();
  CCoreService* serviceByType(const char* type) const;

 private:
  struct Impl;
  Impl* m_pImpl;
};

// True on the thread that made the first GetInstance() call.
TQCORE_API bool IsThisThreadTheMainThread();

namespace detail {
// Asks the main thread to halt at its next scheduler pass (used by the multithread abort handler).
TQCORE_API void ScheduleHaltOnMainThread();
}  // namespace detail

}  // namespace tqcore
