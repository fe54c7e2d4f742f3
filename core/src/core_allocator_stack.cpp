#include "core_allocator_stack.h"

#include <cstdio>
#include <mutex>

#include "core_abort.h"
#include "core_trace.h"
#include "core_impl_alloc.h"
#include "core_memory.h"

TQ_TRACE_MODULE("core_allocator_stack");

namespace tqcore {

struct CStackAllocator::Impl {
  void* pBase = nullptr;
  unsigned char* pNext = nullptr;
  uint64_t szUsed = 0;
  uint64_t szFree = 0;
  uint64_t szSize = 0;
  mutable std::mutex lock;
  bool bOwnsBlock = false;
};

CAbstractAllocator::~CAbstractAllocator() = default;

CStackAllocator::CStackAllocator(void* pMem, uint64_t szMemSize) {
  TQ_TRACE_SCOPE("tqcore::CStackAllocator::CStackAllocator");
  // Arguments first, so that a report leaving the constructor leaves nothing allocated.
  TQ_BUG_IF(nullptr == pMem, "Pointer to memory is NULL");
  TQ_BUG_IF(0 == szMemSize, "Memory size is 0");
  m_pImpl = detail::NewImpl<Impl>(___ct, __LINE__);
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr == m_pImpl || nullptr == pMem || 0 == szMemSize) return;
  m_pImpl->pBase = pMem;
  m_pImpl->pNext = static_cast<unsigned char*>(pMem);
  m_pImpl->szFree = m_pImpl->szSize = szMemSize;
}

CStackAllocator::CStackAllocator(uint64_t szMemSize) {
  TQ_TRACE_SCOPE("tqcore::CStackAllocator::CStackAllocator");
  TQ_BUG_IF(0 == szMemSize, "Memory size is 0");
  m_pImpl = detail::NewImpl<Impl>(___ct, __LINE__);
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr == m_pImpl || 0 == szMemSize) return;
  auto block = CMemory::Get(szMemSize, 0, CCoreTrace::Empty(), 0);
  if (block.isError()) {
    std::fprintf(stderr, "[STACK-ALLOCATOR]@%p: E=%s", static_cast<void*>(this), block.error().message());
  } else {
    m_pImpl->pBase = block.get();
    m_pImpl->bOwnsBlock = true;
  }
  m_pImpl->pNext = static_cast<unsigned char*>(m_pImpl->pBase);
  m_pImpl->szFree = m_pImpl->szSize = szMemSize;
}

CStackAllocator::~CStackAllocator() {
  if (nullptr == m_pImpl) return;
  if (m_pImpl->bOwnsBlock) CMemory::Put(m_pImpl->pBase);
  detail::DeleteImpl(m_pImpl);
}

void* CStackAllocator::acquire(uint64_t n) {
  TQ_TRACE_SCOPE("tqcore::CStackAllocator::acquire");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  if (nullptr == m_pImpl || 0 == n) return nullptr;
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  if (nullptr == m_pImpl->pBase || m_pImpl->szFree < n) return nullptr;
  void* pPiece = m_pImpl->pNext;
  m_pImpl->pNext += n;
  m_pImpl->szFree -= n;
  m_pImpl->szUsed += n;
  return pPiece;
}

void CStackAllocator::release() {
  TQ_TRACE_SCOPE("tqcore::CStackAllocator::release");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  if (nullptr == m_pImpl) return;
  std::lock_guard<std::mutex> guard(m_pImpl->lock);
  m_pImpl->pNext = static_cast<unsigned char*>(m_pImpl->pBase);
  m_pImpl->szFree = m_pImpl->szSize;
  m_pImpl->szUsed = 0;
}

namespace {
// One checked, locked read of a field for the three size queries.
template <typename ImplT>
uint64_t LockedField(const ImplT* pImpl, uint64_t ImplT::*field, const CCoreTrace& ___ct) {
  TQ_BUG_IF(nullptr == pImpl, "Implementation pointer is NULL");
  if (nullptr == pImpl) return 0;
  std::lock_guard<std::mutex> guard(pImpl->lock);
  return pImpl->*field;
}
}  // namespace

uint64_t CStackAllocator::used() const {
  TQ_TRACE_SCOPE("tqcore::CStackAllocator::used");
  return LockedField(m_pImpl, &Impl::szUsed, ___ct);
}

uint64_t CStackAllocator::free() const {
  TQ_TRACE_SCOPE("tqcore::CStackAllocator::free");
  return LockedField(m_pImpl, &Impl::szFree, ___ct);
}

uint64_t CStackAllocator::size() const {
  TQ_TRACE_SCOPE("tqcore::CStackAllocator::size");
  return LockedField(m_pImpl, &Impl::szSize, ___ct);
}

bool CStackAllocator::isNIL() const {
  TQ_TRACE_SCOPE("tqcore::CStackAllocator::isNIL");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  if (nullptr == m_pImpl) return true;
  return 0 == m_pImpl->szSize || nullptr == m_pImpl->pBase;
}

}  // namespace tqcore
