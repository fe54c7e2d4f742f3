#include "core_property_publisher.h"

#include <cstring>

#include "core_corelink_manager.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_property_publisher");

namespace tqcore {

void CPropertyPublisher::publish(const char* pStrGroup, const char* pStrName, const char* pStrType,
                                 const char* pStrValue) {
  const uint64_t length = nullptr == pStrValue ? 0 : std::strlen(pStrValue);
  publish(pStrGroup, pStrName, pStrType, static_cast<const void*>(pStrValue), length + 1);
}

void CPropertyPublisher::publish(const char* pStrGroup, const char* pStrName, const char* pStrType,
                                 const void* pValue, uint64_t szSize) {
  TQ_TRACE_SCOPE("tqcore::CPropertyPublisher::publish");
  CCSCoreLinkManager& manager = CCoreServiceManager::GetInstance().service<CCSCoreLinkManager>();
  const CCoreLinkPacket packet = manager.packetMake(pStrGroup, pStrName, pStrType, pValue, szSize);
  if (!manager.scheduleForSending(packet)) {
    ___ct.logE(nullptr, "[PUBLISHER]: Could not schedule for sending %s.%s:%s (size=%zu)", pStrGroup, pStrName,
               pStrType, size_t(szSize));
  }
}

}  // namespace tqcore
