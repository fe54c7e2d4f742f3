#pragma once
// Lines to the system log under an identity text.
#include <string>
#include "core_export.h"

namespace tqcore {

class TQCORE_API CSysLog {
 public:
  class Impl;
  explicit CSysLog(const std::string& identity);
  ~CSysLog();
  CSysLog(const CSysLog&) = delete;
  CSysLog& operator=(const CSysLog&) = delete;

  void log(const std::string& line);

 private:
  Impl* m_pImpl;
};

}  // namespace tqcore
