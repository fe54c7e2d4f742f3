#include "core_exchange_item.h"

#include <new>

#include "core_abort.h"
#include "core_service.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_exchange_item");

namespace tqcore {

struct CExchangeItem::Impl {
  uint32_t handle = 0;
};

CExchangeItem::CExchangeItem() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CExchangeItem::CExchangeItem");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
}

CExchangeItem::CExchangeItem(const CExchangeItem& other)
    : m_pImpl(new (std::nothrow) Impl{other.m_pImpl ? other.m_pImpl->handle : 0u}) {
  TQ_TRACE_SCOPE("tqcore::CExchangeItem::CExchangeItem");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
}

CExchangeItem::CExchangeItem(CExchangeItem&& other) noexcept : m_pImpl(other.m_pImpl) { other.m_pImpl = nullptr; }

CExchangeItem::~CExchangeItem() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

CExchangeItem& CExchangeItem::operator=(const CExchangeItem& other) {
  if (m_pImpl != nullptr && other.m_pImpl != nullptr) m_pImpl->handle = other.m_pImpl->handle;
  return *this;
}

CExchangeItem& CExchangeItem::operator=(CExchangeItem&& other) noexcept {
  if (this == &other) return *this;
  delete m_pImpl;
  m_pImpl = other.m_pImpl;
  other.m_pImpl = nullptr;
  return *this;
}

uint32_t CExchangeItem::dataHandle() const {
  TQ_TRACE_SCOPE("tqcore::CExchangeItem::dataHandle");
  TQ_SERVICE_NEED_IMPL(0u);
  return m_pImpl->handle;
}

void CExchangeItem::setDataHandle(const uint32_t& handle) {
  TQ_TRACE_SCOPE("tqcore::CExchangeItem::setDataHandle");
  TQ_SERVICE_NEED_IMPL();
  m_pImpl->handle = handle;
}

}  // namespace tqcore
