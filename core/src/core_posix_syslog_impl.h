#pragma once
// Platform side of CSysLog (private to the core library).
#include <string>
#include "core_posix_syslog.h"

namespace tqcore {

class CSysLog::Impl {
 public:
  static Impl* Create(CSysLog* pObject, const std::string& identity);
  static void Dispose(Impl* pImpl);
  Impl(CSysLog* pObject, const std::string& identity);

  void log(const std::string& line);

 private:
  CSysLog* m_pObject;
  std::string m_identity;
};

}  // namespace tqcore
