#include "core_service_notifier.h"

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_format.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_service_notifier");

namespace tqcore {

const char* const CCSNotifier::kSENDER_ID = "tqcore::CCSNotifier";
const char* const CCSNotifier::kEV_SUBSCRIBED = "NotifierSub";
const char* const CCSNotifier::kEV_UNSUBSCRIBED = "NotifierUns";

namespace {
constexpr uint64_t kAlertSize = 8192;

// The bug reports of subscribe and unsubscribe for a missing argument; false when one is missing.
bool ArgumentsGiven(const CCoreTrace& ct, const char* pStrEvent, const char* pStrSubscriberID) {
  TQ_BUG_IF_AT(ct, __LINE__, nullptr == pStrEvent, "Event cannot be NULL");
  if (nullptr == pStrEvent) return false;
  TQ_BUG_IF_AT(ct, __LINE__, nullptr == pStrSubscriberID, "Subscriber cannot be NULL");
  return nullptr != pStrSubscriberID;
}

struct SSubscriber {
  std::string id;
  CCSNotifier::Callback callback;
};
}  // namespace

struct CCSNotifier::Impl {
  // Records are never removed, also when their list becomes empty.
  std::map<std::string, std::vector<SSubscriber>> events;
};

CCSNotifier::CCSNotifier() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CCSNotifier::CCSNotifier");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return;
  }
  // Hook for a memory-status report.
  auto result = subscribe("CORE-MEMORY-STATUS", "notifier", [](const char*, const char*, const CBuffer&) {});
  if (result.isError()) (void)result.error();
}

CCSNotifier::~CCSNotifier() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

void CCSNotifier::notify(const char* pStrSender, const char* pStrEvent, const CBuffer& payload) {
  TQ_TRACE_SCOPE("tqcore::CCSNotifier::notify");
  TQ_SERVICE_NEED_IMPL();
  if (nullptr == pStrEvent) {
    TQ_BUG("nullptr == pStrEvent", "Event cannot be NULL");
    return;
  }
  if (nullptr == pStrSender) {
    TQ_BUG("nullptr == pStrSender", "Sender cannot be NULL");
    return;
  }
  auto it = m_pImpl->events.find(pStrEvent);
  if (it == m_pImpl->events.end()) return;
  // A snapshot: callbacks may subscribe or unsubscribe, on this event too.
  const std::vector<SSubscriber> subscribers = it->second;
  for (const auto& subscriber : subscribers) {
    try {
      subscriber.callback(pStrSender, pStrEvent, payload);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[CORE][NOTIFIER]: EXCEPTION: %s\n", e.what());
    }
  }
}

void CCSNotifier::monitor(CSharedQueue&) {
  TQ_TRACE_SCOPE("tqcore::CCSNotifier::monitor");
  TQ_SERVICE_NEED_IMPL();
}

CExpected<bool> CCSNotifier::subscribe(const char* pStrEvent, const char* pStrSubscriberID, const Callback& callback) {
  TQ_TRACE_SCOPE("tqcore::CCSNotifier::subscribe");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  if (!ArgumentsGiven(___ct, pStrEvent, pStrSubscriberID)) return TQ_ERROR("Missing event or subscriber");
  auto it = m_pImpl->events.find(pStrEvent);
  if (it == m_pImpl->events.end()) {
    m_pImpl->events[pStrEvent].push_back({pStrSubscriberID, callback});
    return true;
  }
  auto& list = it->second;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == pStrSubscriberID) {
      char message[512];
      return TQ_ERROR(TqF(message, sizeof(message), "Subscriber %s (index %zu) already registered for event %s",
                          pStrSubscriberID, i, pStrEvent));
    }
  }
  list.push_back({pStrSubscriberID, callback});
  notify(kSENDER_ID, kEV_SUBSCRIBED, CBuffer());
  return true;
}

CExpected<bool> CCSNotifier::unsubscribe(const char* pStrEvent, const char* pStrSubscriberID) {
  TQ_TRACE_SCOPE("tqcore::CCSNotifier::unsubscribe");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  if (!ArgumentsGiven(___ct, pStrEvent, pStrSubscriberID)) return TQ_ERROR("Missing event or subscriber");
  auto it = m_pImpl->events.find(pStrEvent);
  bool removed = false;
  if (it != m_pImpl->events.end()) {
    auto& list = it->second;
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
      if (entry->id == pStrSubscriberID) {
        list.erase(entry);
        removed = true;
        break;
      }
    }
  }
  if (!removed) {
    char message[256];
    return TQ_ERROR(
        TqF(message, sizeof(message), "Subscriber %s not registered for event %s", pStrSubscriberID, pStrEvent));
  }
  notify(kSENDER_ID, kEV_UNSUBSCRIBED, CBuffer());
  return true;
}

void CCSNotifier::enumerateSubscribers(const std::function<void(const char*)>& visitor) const {
  TQ_TRACE_SCOPE("tqcore::CCSNotifier::enumerateSubscribers");
  TQ_SERVICE_NEED_IMPL();
  if (!visitor) return;
  char text[512];
  for (const auto& event : m_pImpl->events)
    for (const auto& subscriber : event.second)
      visitor(TqF(text, sizeof(text), "%s.%s", event.first.c_str(), subscriber.id.c_str()));
}

void CCSNotifier::FireAlert(const char* pStrSender, const char* pStrEvent, const char* format, ...) {
  TQ_TRACE_SCOPE("tqcore::CCSNotifier::FireAlert");
  CHeapBuffer buffer = CHeapBuffer::Create(kAlertSize, 0, ___ct, __LINE__);
  std::vector<char> text(kAlertSize, '\0');
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text.data(), kAlertSize, format, args);
  va_end(args);
  const uint64_t count = n > 0 ? std::min<uint64_t>(static_cast<uint64_t>(n), kAlertSize) : 0;
  // An empty text is delivered as an empty payload.
  if (count > 0) {
    CBufferWriter writer(buffer);
    auto written = writer.appendBytes(count, text.data());
    if (written.isError()) (void)written.error();
  }
  CCoreServiceManager::GetInstance().service<CCSNotifier>().notify(pStrSender, pStrEvent, buffer);
}

void CCSNotifier::FireError(const char* pStrSender, const char* pStrEvent, const CBuffer& payload) {
  TQ_TRACE_SCOPE("tqcore::CCSNotifier::FireError");
  CCoreServiceManager::GetInstance().service<CCSNotifier>().notify(pStrSender, pStrEvent, payload);
}

void CCSNotifier::FireMessage(const char* pStrSender, const char* pStrEvent, const CBuffer& payload) {
  TQ_TRACE_SCOPE("tqcore::CCSNotifier::FireMessage");
  CCoreServiceManager::GetInstance().service<CCSNotifier>().notify(pStrSender, pStrEvent, payload);
}

}  // namespace tqcore
