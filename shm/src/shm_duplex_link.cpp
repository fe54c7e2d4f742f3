#include "shm_duplex_link.h"

#include <new>
#include <utility>

#include "core_abort.h"
#include "core_trace.h"

TQ_TRACE_MODULE("shm_duplex_link");

namespace tqshm {

struct CDuplexLink::Impl {
  std::string processName;
  bool listener = false;
  DataReadyFn onDataReady;
  DataSentFn onDataSent;
  DataToSendFn getDataToSend;
  BlockedSendFn onBlockedSend;
};

namespace {

// The implementation of a link that still has one; a moved-from link reports the misuse.
template <typename Impl>
Impl* Checked(Impl* pImpl, const tqcore::CCoreTrace& ___ct) {
  if (nullptr == pImpl) TQ_BUG("nullptr == m_pImpl", "NULL implementation pointer");
  return pImpl;
}

}  // namespace

CDuplexLink::CDuplexLink() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqshm::CDuplexLink::CDuplexLink");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
}

CDuplexLink::CDuplexLink(CDuplexLink&& other) noexcept : m_pImpl(other.m_pImpl) { other.m_pImpl = nullptr; }

CDuplexLink& CDuplexLink::operator=(CDuplexLink&& other) noexcept {
  if (this != &other) {
    delete m_pImpl;
    m_pImpl = other.m_pImpl;
    other.m_pImpl = nullptr;
  }
  return *this;
}

CDuplexLink::~CDuplexLink() { delete m_pImpl; }

#define TQ_DUPLEX_ACCESSORS(Type, getter, setter, member)                  \
  CDuplexLink::Type CDuplexLink::getter() {                                \
    TQ_TRACE_SCOPE("tqshm::CDuplexLink::" #getter);                        \
    Impl* impl = Checked(m_pImpl, ___ct);                                  \
    return impl ? impl->member : Type();                                   \
  }                                                                        \
  void CDuplexLink::setter(const Type& f) {                                \
    TQ_TRACE_SCOPE("tqshm::CDuplexLink::" #setter);                        \
    if (Impl* impl = Checked(m_pImpl, ___ct)) impl->member = f;            \
  }

TQ_DUPLEX_ACCESSORS(DataToSendFn, getDataToSend, setGetDataToSend, getDataToSend)
TQ_DUPLEX_ACCESSORS(DataReadyFn, onDataReady, setOnDataReady, onDataReady)
TQ_DUPLEX_ACCESSORS(DataSentFn, onDataSent, setOnDataSent, onDataSent)
TQ_DUPLEX_ACCESSORS(BlockedSendFn, onBlockedSend, setOnBlockedSend, onBlockedSend)
#undef TQ_DUPLEX_ACCESSORS

std::string CDuplexLink::processName() {
  TQ_TRACE_SCOPE("tqshm::CDuplexLink::processName");
  Impl* impl = Checked(m_pImpl, ___ct);
  return impl ? impl->processName : std::string();
}

bool CDuplexLink::isListener() const {
  TQ_TRACE_SCOPE("tqshm::CDuplexLink::isListener");
  const Impl* impl = Checked(m_pImpl, ___ct);
  return impl ? impl->listener : false;
}

void CDuplexLink::setName(const std::string& name) {
  TQ_TRACE_SCOPE("tqshm::CDuplexLink::setName");
  if (Impl* impl = Checked(m_pImpl, ___ct)) impl->processName = name;
}

void CDuplexLink::setListener(bool flag) {
  TQ_TRACE_SCOPE("tqshm::CDuplexLink::setListener");
  if (Impl* impl = Checked(m_pImpl, ___ct)) impl->listener = flag;
}

}  // namespace tqshm
