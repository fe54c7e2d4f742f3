// POSIX back-end of CDynamicLibrary: dlopen/dlsym/dlclose, with dlerror() text in the messages.
#include <dlfcn.h>


#include "core_dynamic_library_impl.h"
#include "core_format.h"
#include "core_impl_alloc.h"

TQ_TRACE_MODULE("core_dynamic_library_impl_posix");

namespace tqcore {

namespace {
// Messages of this module are formatted into one per-thread area.
char* MessageArea() {
  thread_local char tlArea[1024];
  return tlArea;
}
}  // namespace

CDynamicLibrary::Impl* CDynamicLibrary::Impl::Create(CDynamicLibrary* pObject) {
  TQ_TRACE_SCOPE("tqcore::CDynamicLibrary::Impl::Create");
  return detail::NewImpl<Impl>(___ct, __LINE__, pObject);
}

void CDynamicLibrary::Impl::Dispose(Impl* pImpl) {
  if (nullptr == pImpl) return;
  pImpl->close();
  detail::DeleteImpl(pImpl);
}

CDynamicLibrary::Impl::Impl(CDynamicLibrary* pObject) : m_pObject(pObject) {
  TQ_TRACE_SCOPE("tqcore::CDynamicLibrary::Impl::Impl");
  TQ_BUG_IF(nullptr == pObject, "Object to implement is NULL");
}

CExpected<bool> CDynamicLibrary::Impl::load(const char* pStrPath) {
  TQ_TRACE_SCOPE("tqcore::CDynamicLibrary::Impl::load");
  if (nullptr == m_pObject) return TQ_ERROR("Managed object is NULL");
  if (nullptr == pStrPath) return TQ_ERROR("Library path cannot be NULL");
  // dlopen("") gives the main program, whose symbols would then pass for the library's.
  if ('\0' == pStrPath[0]) return TQ_ERROR("Library path cannot be empty");
  void* hModule = ::dlopen(pStrPath, RTLD_NOW | RTLD_LOCAL);
  if (nullptr == hModule) {
    const char* pStrReason = ::dlerror();
    return TQ_ERROR(TqF(MessageArea(), 1024, "Could not load library (%s)", pStrReason ? pStrReason : "unknown error"));
  }
  // An earlier library of this handle stays loaded: addresses taken from it remain valid.
  m_hModule = hModule;
  m_pObject->m_bValid = true;
  return true;
}

CExpected<void*> CDynamicLibrary::Impl::symbol(const char* pStrName) {
  TQ_TRACE_SCOPE("tqcore::CDynamicLibrary::Impl::symbol");
  if (nullptr == m_pObject) return TQ_ERROR("Managed object is NULL");
  if (nullptr == m_hModule) return TQ_ERROR("Library needs to be opened first");
  if (nullptr == pStrName) return TQ_ERROR("Symbol name cannot be NULL");
  (void)::dlerror();
  void* pSymbol = ::dlsym(m_hModule, pStrName);
  if (nullptr == pSymbol) return TQ_ERROR(TqF(MessageArea(), 1024, "Could not find symbol \"%s\"", pStrName));
  return pSymbol;
}

void CDynamicLibrary::Impl::close() {
  TQ_TRACE_SCOPE("tqcore::CDynamicLibrary::Impl::close");
  TQ_BUG_IF(nullptr == m_pObject, "Internal object is NULL");
  if (m_hModule) ::dlclose(m_hModule);
  m_hModule = nullptr;
  if (m_pObject) m_pObject->m_bValid = false;
}

}  // namespace tqcore
