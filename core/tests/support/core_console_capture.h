#pragma once
// A console that collects what the core writes to its output and error streams while it is
// registered; the default console comes back when it goes out of scope.
#include <string>

#include "core_console.h"

namespace tqtest {

class CCapturingConsole : public tqcore::CConsole {
 public:
  // The default console is made first, so that it can be put back afterwards.
  CCapturingConsole() {
    (void)tqcore::CConsole::GetInstance();
    tqcore::CConsole::RegisterConsole(this);
  }
  ~CCapturingConsole() override { tqcore::CConsole::ResetConsole(); }
  CCapturingConsole(const CCapturingConsole&) = delete;
  CCapturingConsole& operator=(const CCapturingConsole&) = delete;
  void out(const char* text) override { outText += text; }
  void err(const char* text) override { errText += text; }
  void flushOut() override {}
  void flushErr() override {}
  std::string outText;
  std::string errText;
};

}  // namespace tqtest
