#pragma once
// In-process publish/subscribe of named events: notify(sender, event, payload) calls every
// callback subscribed to the event, at once, on the notifying thread, in subscription order.
#include <functional>
#include "core_buffer.h"
#include "core_expected.h"
#include "core_export.h"
#include "core_service.h"

namespace tqcore {

class CSharedQueue;  // named by the interface only

class TQCORE_API CCSNotifier : public CCoreService {
 public:
  using Callback = std::function<void(const char* sender, const char* event, const CBuffer& payload)>;

  static const char* const kSENDER_ID;       // "tqcore::CCSNotifier"
  static const char* const kEV_SUBSCRIBED;   // "NotifierSub"
  static const char* const kEV_UNSUBSCRIBED; // "NotifierUns"

  CCSNotifier();
  ~CCSNotifier() override;
  CCSNotifier(const CCSNotifier&) = delete;
  CCSNotifier& operator=(const CCSNotifier&) = delete;

  static const char* Type() { return "tqcore::CCSNotifier"; }
  const char* type() const override { return Type(); }

  virtual void notify(const char* pStrSender, const char* pStrEvent, const CBuffer& payload);
  virtual void monitor(CSharedQueue& queue);

  CExpected<bool> subscribe(const char* pStrEvent, const char* pStrSubscriberID, const Callback& callback);
  CExpected<bool> unsubscribe(const char* pStrEvent, const char* pStrSubscriberID);
  // One text "event.subscriber" per subscription, events in byte order.
  void enumerateSubscribers(const std::function<void(const char*)>& visitor) const;

  // Notify through the registered notifier; FireAlert formats a text payload (at most 8191
  // characters).
  static void FireAlert(const char* pStrSender, const char* pStrEvent, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  static void FireError(const char* pStrSender, const char* pStrEvent, const CBuffer& payload);
  static void FireMessage(const char* pStrSender, const char* pStrEvent, const CBuffer& payload);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
