#include "acc_corelink_hwnotify.h"

#include <atomic>
#include <mutex>

#include "core_abort.h"
#include "core_corelink.h"
#include "core_corelink_manager.h"
#include "core_memory.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_corelink_hwnotify");

namespace tqacc {

namespace {
constexpr uint64_t kSENT_BYTES = 11;
// Zero-initialised: nothing runs at load for these.
uint8_t au1CoreLinkHW[128];
std::atomic<uint32_t> gNotifications{0};
// Keeps Set, Clear and the copy of a notification apart.
std::mutex gWordLock;
}  // namespace

uint8_t* CoreLinkWordHW() { return au1CoreLinkHW; }

void CoreLinkWordHWClear(uint64_t size) {
  TQ_TRACE_SCOPE("tqacc::CoreLinkWordHWClear");
  if (size > sizeof(au1CoreLinkHW)) {
    TQ_BUG("sz > sizeof(au1CoreLinkHW)", "");
    return;
  }
  // Zero refuses an empty range.
  if (0 == size) return;
  std::lock_guard<std::mutex> lock(gWordLock);
  tqcore::CMemory::Zero(au1CoreLinkHW, size);
}

void CoreLinkWordHWSet(uint64_t position, uint8_t value) {
  TQ_TRACE_SCOPE("tqacc::CoreLinkWordHWSet");
  if (position >= sizeof(au1CoreLinkHW)) return;
  std::lock_guard<std::mutex> lock(gWordLock);
  au1CoreLinkHW[position] = value;
}

void CoreLinkNotifyHW() {
  TQ_TRACE_SCOPE("tqacc::CoreLinkNotifyHW");
  TQ_BUG_IF(nullptr == CoreLinkWordHW(), "");
  const uint32_t sequence = gNotifications.fetch_add(1);
  uint8_t payload[kSENT_BYTES];
  {
    std::lock_guard<std::mutex> lock(gWordLock);
    for (uint64_t i = 0; i < kSENT_BYTES; ++i) payload[i] = au1CoreLinkHW[i];
  }
  tqcore::CCoreLinkPacket packet;
  tqcore::CCSCoreLink::MakePacket(packet, sequence, "qui", "hw_proc_stats", "bytes", payload, kSENT_BYTES);
  auto& manager = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSCoreLinkManager>();
  if (!manager.scheduleForSending(packet))
    ___ct.logE(nullptr, "%s E=%s", "scheduleForSending(hw_proc_stats)", "Send queue is full");
}

namespace detail {
uint32_t CoreLinkNotifyHWCount() { return gNotifications.load(); }
}  // namespace detail

}  // namespace tqacc
