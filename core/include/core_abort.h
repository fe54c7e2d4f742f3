#pragma once
// Process-wide bug and abort reporting. A bug report says code was misused; an abort
// report says the process cannot go on. The handler is replaceable per process.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "core_export.h"

namespace tqcore {

class TQCORE_API CAbort {
 public:
  virtual ~CAbort();
  virtual void bug(const char* condition, const char* message, unsigned int line,
                   const char* module, const char* function) = 0;
  virtual void abort(const char* condition, const char* message, unsigned int line,
                     const char* module, const char* function) = 0;
  virtual void exit(int status);

  static CAbort& GetInstance();
  static CAbort* RegisterAbort(CAbort* handler);
  static void ResetAbort();
  static void SetShallExitOnBug(bool flag);
  static void SetShallHangOnAbort(bool flag);
  static bool ShallExitOnBug();
  static bool ShallHangOnAbort();

 protected:
  CAbort() = default;

 private:
  static CAbort* m_pAbort;
  static CAbort* m_pAbortDefault;
};

// Reports to the standard error stream, then halts the reporting thread (bug) or ends
// the process (abort). On this platform the report that Windows shows in a message box
// goes to standard error only; nothing waits for input.
class TQCORE_API CAbortDefault : public CAbort {
 public:
  CAbortDefault();
  ~CAbortDefault() override;
  void bug(const char* condition, const char* message, unsigned int line, const char* module,
           const char* function) override;
  void abort(const char* condition, const char* message, unsigned int line, const char* module,
             const char* function) override;

 private:
  struct Impl;
  Impl* m_pImpl;
};

// Like the default handler, and a report on a worker thread also stops the main thread
// at its next main-thread scheduler pass.
class TQCORE_API CAbortMultithread : public CAbort {
 public:
  CAbortMultithread();
  ~CAbortMultithread() override;
  void bug(const char* condition, const char* message, unsigned int line, const char* module,
           const char* function) override;
  void abort(const char* condition, const char* message, unsigned int line, const char* module,
             const char* function) override;

 private:
  struct Impl;
  Impl* m_pImpl;
};

class TQCORE_API CAbortFromLambda {
 public:
  using Fn = std::function<void(const char*, const char*, unsigned int, const char*, const char*)>;
  // Makes (does not register) a handler whose bug and abort call fn; replaces the previous one.
  static CAbort& Make(const Fn& fn);

 private:
  static CAbort* m_pAbort;
};

namespace detail {
TQCORE_API std::string StringFormatImpl(const char* format, ...) __attribute__((format(printf, 1, 2)));
}

// printf-style formatting into a std::string.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename... Args>
inline std::string StringFormat(const char* format, Args... args) {
  return detail::StringFormatImpl(format, args...);
}
template <typename... Args>
inline std::string StringFormat(const std::string& format, Args... args) {
  return detail::StringFormatImpl(format.c_str(), args...);
}
#pragma GCC diagnostic pop

}  // namespace tqcore

// Reports in the name of the enclosing trace scope (___ct) or of a caller's scope.
#define TQ_BUG_IF(cond, msg)                                                               \
  do {                                                                                     \
    if (cond) ::tqcore::CAbort::GetInstance().bug(#cond, msg, __LINE__, ___ct.modName(),   \
                                                  ___ct.funName() ? ___ct.funName() : ""); \
  } while (0)
#define TQ_ABORT_IF(cond, msg)                                                               \
  do {                                                                                       \
    if (cond) ::tqcore::CAbort::GetInstance().abort(#cond, msg, __LINE__, ___ct.modName(),   \
                                                    ___ct.funName() ? ___ct.funName() : ""); \
  } while (0)
#define TQ_BUG_IF_AT(scope, line, cond, msg)                                                \
  do {                                                                                      \
    if (cond) ::tqcore::CAbort::GetInstance().bug(#cond, msg, line, (scope).modName(),      \
                                                  (scope).funName() ? (scope).funName() : ""); \
  } while (0)
// Unconditional report with an explicit condition text.
#define TQ_BUG(condText, msg) \
  ::tqcore::CAbort::GetInstance().bug(condText, msg, __LINE__, ___ct.modName(), ___ct.funName() ? ___ct.funName() : "")
#define TQ_ABORT(condText, msg) \
  ::tqcore::CAbort::GetInstance().abort(condText, msg, __LINE__, ___ct.modName(), ___ct.funName() ? ___ct.funName() : "")
