#pragma once
// Platform side of CDynamicLibrary (private to the core library).
#include "core_dynamic_library.h"

namespace tqcore {

class CDynamicLibrary::Impl {
 public:
  static Impl* Create(CDynamicLibrary* pObject);
  static void Dispose(Impl* pImpl);
  explicit Impl(CDynamicLibrary* pObject);

  CExpected<bool> load(const char* pStrPath);
  CExpected<void*> symbol(const char* pStrName);
  void close();

 private:
  CDynamicLibrary* m_pObject;
  void* m_hModule = nullptr;
};

}  // namespace tqcore
