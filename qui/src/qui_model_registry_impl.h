#pragma once
// What the two registry table models share: the subscriber text, the subscriptions to the
// registry's two events, the cache refill and the column titles. Each model's operation opens
// its own trace scope and passes it in.
#include <QString>
#include <QVariant>
#include <cstdio>
#include <functional>
#include <vector>

#include "core_service_manager.h"
#include "core_service_notifier.h"
#include "core_trace.h"

namespace tqqui::detail {

// The events of one registry with the texts under which a refused unsubscription is logged.
struct SRegistryEvents {
  const char* added;
  const char* removed;
  const char* addedCall;
  const char* removedCall;
};

// "%p" of the model, in the text buffer of the model's source (used only during the calls).
inline const char* NfyID(char (&buffer)[128], const void* model) {
  std::snprintf(buffer, sizeof(buffer), "%p", model);
  return buffer;
}

// A refused subscription is left to the core's rule on unexamined errors.
inline void SubscribeRegistry(const SRegistryEvents& events, const char* subscriber, const std::function<void()>& refresh) {
  auto& nfy = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSNotifier>();
  const auto callback = [refresh](const char*, const char*, const tqcore::CBuffer&) { refresh(); };
  nfy.subscribe(events.added, subscriber, callback);
  nfy.subscribe(events.removed, subscriber, callback);
}

inline void UnsubscribeRegistry(const SRegistryEvents& events, const char* subscriber, const tqcore::CCoreTrace& ___ct) {
  auto& nfy = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSNotifier>();
  const std::pair<const char*, const char*> calls[] = {{events.added, events.addedCall},
                                                       {events.removed, events.removedCall}};
  for (const auto& [event, call] : calls) {
    auto removed = nfy.unsubscribe(event, subscriber);
    if (removed.isError()) ___ct.logE(nullptr, "%s E=%s", call, removed.error().message());
  }
}

// Refills the cache from the registry's enumeration when the counts differ.
template <typename Registry>
void RefillCache(std::vector<unsigned>& cache, Registry& registry) {
  if (cache.size() == registry.count()) return;
  cache.clear();
  registry.enumerateItems([&cache](unsigned id) { cache.push_back(id); });
}

template <size_t N>
QVariant ColumnTitle(const char* const (&titles)[N], int section, Qt::Orientation orientation, int role) {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= static_cast<int>(N))
    return QVariant();
  return QString(titles[section]);
}

}  // namespace tqqui::detail
