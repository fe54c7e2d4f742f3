#include "core_dynamic_library.h"

#include <cstring>

#include "core_dynamic_library_impl.h"
#include "core_format.h"

TQ_TRACE_MODULE("core_dynamic_library");

namespace tqcore {

CDynamicLibrary::CDynamicLibrary() : m_pImpl(nullptr), m_strPath{}, m_bValid(false) {
  TQ_TRACE_SCOPE("tqcore::CDynamicLibrary::CDynamicLibrary");
  m_pImpl = Impl::Create(this);
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
}

CDynamicLibrary::~CDynamicLibrary() { Impl::Dispose(m_pImpl); }

CExpected<bool> CDynamicLibrary::load(const char* pStrPath) {
  TQ_TRACE_SCOPE("tqcore::CDynamicLibrary::load");
  if (nullptr == m_pImpl) return TQ_ERROR("Implementation is NULL");
  if (nullptr == pStrPath) return TQ_ERROR("Library path cannot be NULL");
  std::memset(m_strPath, 0, sizeof(m_strPath));
  std::strncpy(m_strPath, pStrPath, sizeof(m_strPath) - 1);
  auto loaded = m_pImpl->load(pStrPath);
  if (!loaded.isError()) return true;
  thread_local char tlMessage[8192];
  return TQ_ERROR(TqF(tlMessage, sizeof(tlMessage), "Could not load library %s: %s", pStrPath,
                      loaded.error().messageOnly()));
}

CExpected<void*> CDynamicLibrary::symbol(const char* pStrName) {
  TQ_TRACE_SCOPE("tqcore::CDynamicLibrary::symbol");
  if (nullptr == m_pImpl) return TQ_ERROR("Implementation is NULL");
  if (nullptr == pStrName) return TQ_ERROR("Symbol name pointer cannot be NULL");
  return m_pImpl->symbol(pStrName);
}

void CDynamicLibrary::close() {
  TQ_TRACE_SCOPE("tqcore::CDynamicLibrary::close");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (m_pImpl) m_pImpl->close();
}

}  // namespace tqcore
