#pragma once
// The process's service manager: services register under their type name and are found
// by it from any library; the thread that first asks for the manager is the main thread.
#include <string>
#include <thread>
#include "core_abort.h"
#include "core_export.h"
#include "core_service.h"
#include "core_trace.h"

namespace tqcore {

class TQCORE_API CCoreServiceManager {
 public:
  static CCoreServiceManager& GetInstance();
  static std::thread::id GetMainThreadID();
  bool IsThisThreadTheMainThread() const;

  void registerService(CCoreService* service);
  void unregisterService(CCoreService* service);
  CCoreService* find(const std::string& typeName) const;

  template <typename T>
  T& service() {
    TQ_TRACE_MODULE("core_service_manager_inlines");
    TQ_TRACE_SCOPE("tqcore::CCoreServiceManager::service");
    CCoreService* pService = find(T::Type());
    if (nullptr == pService) {
      TQ_BUG("nullptr == pService", StringFormat("No such service: %s", T::Type()).c_str());
    }
    return *static_cast<T*>(pService);
  }

 private:
  CCoreServiceManager();
  struct Impl;
  Impl* m_pImpl;
};

namespace detail {
// Asks the main thread to halt at its next scheduler pass (used by the multithread abort handler).
TQCORE_API void ScheduleHaltOnMainThread();
}  // namespace detail

}  // namespace tqcore
