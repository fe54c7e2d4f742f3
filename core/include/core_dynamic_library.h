#pragma once
// Handle on one shared library loaded at run time: load by path, resolve exported symbols, close.
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

class TQCORE_API CDynamicLibrary {
 public:
  static constexpr unsigned kPATH_SIZE = 256;
  class Impl;

  CDynamicLibrary();
  ~CDynamicLibrary();
  CDynamicLibrary(const CDynamicLibrary&) = delete;
  CDynamicLibrary& operator=(const CDynamicLibrary&) = delete;

  CExpected<bool> load(const char* pStrPath);
  CExpected<void*> symbol(const char* pStrName);
  void close();
  // The path of the last load (cut to 255 characters); empty before the first one.
  const char* path() const { return m_strPath; }
  bool isValid() const { return m_bValid; }

 private:
  friend class Impl;
  Impl* m_pImpl;
  char m_strPath[kPATH_SIZE];
  bool m_bValid;
};

}  // namespace tqcore
