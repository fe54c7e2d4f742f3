#pragma once
// The error value of the whole system: a handle on a record of a fixed process-wide
// pool, so that errors are made, copied and passed between threads without allocating.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <tuple>
#include "core_export.h"

namespace tqcore {

struct SErrorPayload {
  uint64_t slotIndex;
  uint64_t code;
  uint8_t level;
  char module[64];
  char function[256];
  char message[2048];
  uint32_t line;
  uint32_t functionId;
  uint32_t issuerThread;
  // Handles sharing the record beyond the first; only ever accessed through std::atomic_ref,
  // which keeps the record trivial so the pool stays untouched zero-initialised data.
  int32_t references;
};

namespace detail {
// Per-thread formatting area of ErrorFormat; one per list of argument types.
template <typename... Args>
struct ErrorFormatTag {};
TQCORE_API char* ErrorFormatBuffer(void* const* tagAddress);
TQCORE_API const char* ErrorFormatInto(char* buffer, const char* format, ...);
template <typename... Args>
inline void* const gErrorFormatTag = nullptr;
}  // namespace detail

class TQCORE_API CError {
 public:
  enum Level : uint8_t { kNONE = 0, kDEBUG = 1, kINFO = 2, kWARN = 3, kERROR = 4, kCRITICAL = 5 };

  static constexpr uint64_t kMAXLIVEERRORS = 32768;
  static constexpr uint64_t kERRORSTRINGSIZE = 2048;
  static constexpr uint64_t kERRORFORMATBUFFERSIZE = 16384;

  CError() noexcept : m_payload(nullptr) {}
  CError(unsigned int line, const char* module, const char* function, const char* message,
         Level level, uint64_t code);
  CError(const CError& other) noexcept;
  CError(CError&& other) noexcept;
  CError& operator=(const CError& other);
  CError& operator=(CError&& other);
  virtual ~CError();

  static const CError& GetNIL();
  bool isNIL() const { return m_payload == nullptr; }
  static const char* Type() { return "CoreError"; }
  virtual const char* type() const { return Type(); }
  virtual uint64_t code() const;
  virtual Level level();
  unsigned int line() const;
  const char* module() const;
  const char* function() const;
  unsigned int functionId() const;
  const char* messageOnly() const;
  // "L=%u,M=%s,F=%s,E=%s" in the calling thread's buffer (valid until its next call).
  const char* message() const;
  std::thread::id errorIssuerThread();
  bool comesFromMainThread() const;
  // Index of the pool record held (all ones for NIL); for diagnostics and tests.
  uint64_t slotIndex() const;
  int32_t references() const;

  static std::tuple<unsigned int, std::string, std::string, std::string> ParseErrorMessage(
      const std::string& text);

  // printf-style text in the calling thread's buffer for this list of argument types.
  template <typename... Args>
  static const char* ErrorFormat(const std::string& format, Args... args) {
    char* buffer = detail::ErrorFormatBuffer(&detail::gErrorFormatTag<Args...>);
    return detail::ErrorFormatInto(buffer, format.c_str(), args...);
  }

 private:
  void release();
  SErrorPayload* m_payload;
};

}  // namespace tqcore

// An error made at this line in the enclosing trace scope (level 4, code from the message).
#define TQ_ERROR(msg) \
  ::tqcore::CError(__LINE__, ___ct.modName(), ___ct.funName() ? ___ct.funName() : "", msg, ::tqcore::CError::kERROR, 0)
#define TQ_ERROR_AT(scope, line, msg)                                                           \
  ::tqcore::CError(line, (scope).modName(), (scope).funName() ? (scope).funName() : "", msg, \
                   ::tqcore::CError::kERROR, 0)
