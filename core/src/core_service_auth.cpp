#include "core_service_auth.h"

#include <cstdio>

#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_service_auth");

namespace tqcore {

bool CCSAuth::IsUserAuthenticated(const std::string& user) {
  TQ_TRACE_SCOPE("tqcore::CCSAuth::IsUserAuthenticated");
  CCoreServiceManager& manager = CCoreServiceManager::GetInstance();
  if (manager.exists(Type())) return manager.service<CCSAuth>().isUserAuthenticated(user);
  std::fputs("[CCAuth]: No service CCSAuth installed !\n", stderr);
  return false;
}

}  // namespace tqcore
