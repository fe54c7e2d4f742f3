#pragma once
// Holds a property collection's lock for its whole life, so that writers on other threads
// wait in their constructor. The lock is not recursive: one writer per thread and collection.
#include "core_export.h"

namespace tqcore {

class CPropertyCollection;

class TQCORE_API CPropertyWriter {
 public:
  explicit CPropertyWriter(CPropertyCollection& pc);
  ~CPropertyWriter();
  CPropertyWriter(const CPropertyWriter&) = delete;
  CPropertyWriter& operator=(const CPropertyWriter&) = delete;

 protected:
  CPropertyCollection& pc();

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
