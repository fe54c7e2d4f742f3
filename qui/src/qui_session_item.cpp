// Session item base: id, status, progress, timestamps, clients and status listeners.
#include "qui_session_item.h"

#include <chrono>
#include <map>
#include <new>

#include "core_abort.h"
#include "core_service.h"
#include "core_service_manager.h"
#include "qui_clock.h"
#include "qui_modules.h"
#include "qui_session.h"

TQQUI_TRACE_MODULE(SessionItem);

namespace tqqui {

namespace detail {

namespace {
uint64_t (*gClock)() = nullptr;
}

uint64_t SteadyNowNs() {
  if (gClock != nullptr) return gClock();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void SetSteadyClockForTesting(uint64_t (*fn)()) { gClock = fn; }

}  // namespace detail

struct CSessionItem::Impl {
  Status status = UNDEFINED;
  unsigned id = kINVALID_ID;
  uint64_t creationTimestamp = 0;
  uint64_t attachTimestamp = 0;
  tqcore::CProgressInfo progress;
  std::map<unsigned long long, CSessionItemClient*> clients;
  std::map<unsigned long long, CSessionItemStatusListener*> listeners;
};

namespace {

const char* const kStatusTexts[] = {"UNDEFINED", "INITIALIZING", "INITIALIZED", "LOADING", "LOADED",
                                    "READY",     "DYING",        "DEAD",        "ERROR"};

// Shared by the client and the listener sets: keyed by the object's address.
template <typename T>
void SetAdd(std::map<unsigned long long, T*>& set, T& object, const tqcore::CCoreTrace& ___ct) {
  TQ_BUG_IF_AT(___ct, __LINE__, 0 != set.count(object.id()), "Already added");
  if (0 != set.count(object.id())) return;
  set[object.id()] = &object;
}

template <typename T>
void SetRemove(std::map<unsigned long long, T*>& set, T& object, const tqcore::CCoreTrace& ___ct) {
  TQ_BUG_IF_AT(___ct, __LINE__, 0 == set.count(object.id()), "Never added");
  set.erase(object.id());
}

template <typename T>
void SetEnumerate(const std::map<unsigned long long, T*>& set, const std::function<void(T&)>& fn,
                  const tqcore::CCoreTrace& ___ct) {
  if (!fn) return;
  // A copy: a callee may add or remove entries while it is called.
  const std::map<unsigned long long, T*> snapshot = set;
  for (const auto& entry : snapshot) {
    TQ_BUG_IF_AT(___ct, __LINE__, nullptr == entry.second, "Pointer is NULL");
    if (entry.second != nullptr) fn(*entry.second);
  }
}

}  // namespace

CSessionItem::CSessionItem() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::CSessionItem");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (m_pImpl != nullptr) m_pImpl->creationTimestamp = detail::SteadyNowNs();
}

CSessionItem::~CSessionItem() { delete m_pImpl; }

QString CSessionItem::label() { return QString(); }
QString CSessionItem::description() { return QString(); }
void CSessionItem::rebuildByStatements(const QStringList&) {}
QStringList CSessionItem::serializationStatements() const { return QStringList(); }
void CSessionItem::setColumnData(int, const QVariant&) {}
void CSessionItem::onStatusChanged(Status, Status) {}

bool CSessionItem::IsValid(unsigned id) { return id != kINVALID_ID && (id & 0x10000000u) == 0; }

const char* CSessionItem::StatusToString(Status status) {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::StatusToString");
  const auto index = static_cast<unsigned>(status);
  if (index < sizeof(kStatusTexts) / sizeof(kStatusTexts[0])) return kStatusTexts[index];
  TQ_BUG("static_cast<unsigned>(status) > 8", "Unknown status");
  return "UNKNOWN";
}

unsigned CSessionItem::id() const {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::id");
  TQ_SERVICE_NEED_IMPL(kINVALID_ID);
  return m_pImpl->id;
}

CSessionItem::Status CSessionItem::status() const {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::status");
  TQ_SERVICE_NEED_IMPL(UNDEFINED);
  return m_pImpl->status;
}

tqcore::CProgressInfo CSessionItem::progress() const {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::progress");
  TQ_SERVICE_NEED_IMPL(tqcore::CProgressInfo());
  return m_pImpl->progress;
}

namespace {
// The session's paths of an item; none when no session is registered.
QStringList PathsOf(unsigned id) {
  if (!CSessionItem::IsValid(id)) return QStringList();
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (!manager.exists(CCSSession::Type())) return QStringList();
  return manager.service<CCSSession>().pathsForSessionItemID(id);
}
}  // namespace

QString CSessionItem::path() {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::path");
  TQ_SERVICE_NEED_IMPL(QString());
  const QStringList paths = PathsOf(m_pImpl->id);
  return paths.size() == 1 ? paths.front() : QString();
}

QString CSessionItem::firstPath() {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::firstPath");
  TQ_SERVICE_NEED_IMPL(QString());
  const QStringList paths = PathsOf(m_pImpl->id);
  return paths.isEmpty() ? QString() : paths.front();
}

unsigned long long CSessionItem::creationTimestamp() const {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::creationTimestamp");
  TQ_SERVICE_NEED_IMPL(0);
  return m_pImpl->creationTimestamp;
}

unsigned long long CSessionItem::attachTimestamp() const {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::attachTimestamp");
  TQ_SERVICE_NEED_IMPL(0);
  return m_pImpl->attachTimestamp;
}

void CSessionItem::clientAdd(CSessionItemClient& client) {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::clientAdd");
  TQ_SERVICE_NEED_IMPL();
  SetAdd(m_pImpl->clients, client, ___ct);
}

void CSessionItem::clientRemove(CSessionItemClient& client) {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::clientRemove");
  TQ_SERVICE_NEED_IMPL();
  SetRemove(m_pImpl->clients, client, ___ct);
}

int CSessionItem::clientCount() const {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::clientCount");
  TQ_SERVICE_NEED_IMPL(0);
  return static_cast<int>(m_pImpl->clients.size());
}

void CSessionItem::enumerateClients(const std::function<void(CSessionItemClient&)>& fn) {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::enumerateClients");
  TQ_SERVICE_NEED_IMPL();
  SetEnumerate(m_pImpl->clients, fn, ___ct);
}

void CSessionItem::statusListenerAdd(CSessionItemStatusListener& listener) {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::statusListenerAdd");
  TQ_SERVICE_NEED_IMPL();
  SetAdd(m_pImpl->listeners, listener, ___ct);
}

void CSessionItem::statusListenerRemove(CSessionItemStatusListener& listener) {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::statusListenerRemove");
  TQ_SERVICE_NEED_IMPL();
  SetRemove(m_pImpl->listeners, listener, ___ct);
}

int CSessionItem::listenerCount() const {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::listenerCount");
  TQ_SERVICE_NEED_IMPL(0);
  return static_cast<int>(m_pImpl->listeners.size());
}

void CSessionItem::enumerateListeners(const std::function<void(CSessionItemStatusListener&)>& fn) {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::enumerateListeners");
  TQ_SERVICE_NEED_IMPL();
  SetEnumerate(m_pImpl->listeners, fn, ___ct);
}

void CSessionItem::setID(unsigned id) {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::setID");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->id = id;
}

void CSessionItem::setStatus(Status status) {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::setStatus");
  TQ_SERVICE_NEED_IMPL();
  const Status old = m_pImpl->status;
  m_pImpl->status = status;
  onStatusChanged(status, old);
}

void CSessionItem::setProgress(const tqcore::CProgressInfo& progress) {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::setProgress");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->progress = progress;
  notifyChange();
}

void CSessionItem::notifyChange() {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::notifyChange");
  TQ_SERVICE_NEED_IMPL();
  const Status current = m_pImpl->status;
  SetEnumerate<CSessionItemStatusListener>(
      m_pImpl->listeners, [&](CSessionItemStatusListener& listener) { listener.onStatusChanged(current, *this); },
      ___ct);
}

void CSessionItem::updateAttachTimestamp() {
  TQ_TRACE_SCOPE("tqqui::CSessionItem::updateAttachTimestamp");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->attachTimestamp = detail::SteadyNowNs();
}

}  // namespace tqqui
