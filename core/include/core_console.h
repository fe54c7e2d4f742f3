#pragma once
// The process's text output: one output and one error channel, replaceable per process so
// that a program can route every diagnostic of every library into a window of its own.
#include <cstddef>
#include <utility>
#include "core_export.h"

namespace tqcore {

class TQCORE_API CConsole {
 public:
  static constexpr std::size_t kTHREAD_LOCAL_BUFFER_SIZE = 65536;
  static constexpr std::size_t kFORMAT_BUFFER_SIZE = 262144;

  virtual ~CConsole();
  virtual void out(const char* pStrText) = 0;
  virtual void err(const char* pStrText) = 0;
  virtual void flushOut() = 0;
  virtual void flushErr() = 0;

  // The registered console; the default one (standard streams) when none is registered.
  static CConsole& GetInstance();
  // Registers a console (the caller keeps ownership); returns the one it replaces. Null changes nothing.
  static CConsole* RegisterConsole(CConsole* pConsole);
  // Registers the default console again; call before destroying a registered console.
  static void ResetConsole();
  // The calling thread's scratch buffer for callers that format their own text.
  static std::pair<char*, std::size_t> GetThreadLocalBuffer();

  // Format like printf into the thread's formatting buffer (cut to its size) and pass to out/err.
  void pout(const char* pStrFormat, ...) __attribute__((format(printf, 2, 3)));
  void perr(const char* pStrFormat, ...) __attribute__((format(printf, 2, 3)));

  bool isEnabled() const { return m_bEnabled; }
  void setEnabled(bool bEnabled) { m_bEnabled = bEnabled; }

 protected:
  CConsole() = default;

 private:
  static CConsole* m_pConsole;
  static CConsole* m_pConsoleDefault;
  bool m_bEnabled = true;
};

// Writes to the standard output and standard error streams.
class TQCORE_API CConsoleDefault : public CConsole {
 public:
  ~CConsoleDefault() override;
  void out(const char* pStrText) override;
  void err(const char* pStrText) override;
  void flushOut() override;
  void flushErr() override;
};

}  // namespace tqcore
