#pragma once
// Trace modules and trace scopes: every source module declares one trace module, every
// function opens a trace scope naming it. Scopes give errors and reports their origin,
// filter log calls by the module's switches and feed flow tracking.
#include <cstdint>
#include <vector>
#include "core_export.h"

namespace tqcore {

// Opaque package record; the core only stores and returns the pointer.
struct TQCORE_API PackageInfo {
  char name[128];
  uint16_t a[256];
  uint16_t b[512];
  uint64_t value;
};

class TQCORE_API CCoreTraceModule {
 public:
  explicit CCoreTraceModule(const char* name, const PackageInfo* pInfo = nullptr);
  ~CCoreTraceModule();
  CCoreTraceModule(const CCoreTraceModule&) = delete;
  CCoreTraceModule& operator=(const CCoreTraceModule&) = delete;

  const char* modName() const { return m_name; }
  const PackageInfo* packageInfo() const { return m_pPackageInfo; }
  uint32_t ordinal() const { return m_ordinal; }
  unsigned char level() const { return static_cast<unsigned char>(m_level & 0xFFu); }
  void setLevel(unsigned char level) { m_level = level; }
  bool isTracingEnabled() const { return m_tracing == 1; }
  void setTracingEnabled(bool on) { m_tracing = on ? 1u : 0u; }
  bool isLoggingEnabled() const { return m_logging == 1; }
  void setLoggingEnabled(bool on) { m_logging = on ? 1u : 0u; }

 private:
  const char* m_name;
  const PackageInfo* m_pPackageInfo;
  uint32_t m_ordinal;
  volatile uint32_t m_tracing;
  volatile uint32_t m_logging;
  volatile uint32_t m_level;
};

// The module registered under exactly this name (numbered names included).
TQCORE_API CCoreTraceModule& Module(const char* name);
// Appends every registered module in ascending order of registered names.
TQCORE_API void ModuleList(std::vector<CCoreTraceModule*>& modules);
TQCORE_API void ModuleEnableTracingOnAll(bool on);

class TQCORE_API CCoreTrace {
 public:
  CCoreTrace();
  CCoreTrace(const char* funName, CCoreTraceModule& module);
  CCoreTrace(const char* funName, CCoreTraceModule& module, uint32_t flags);
  ~CCoreTrace();
  CCoreTrace(const CCoreTrace&) = delete;
  CCoreTrace& operator=(const CCoreTrace&) = delete;

  const char* funName() const { return m_funName; }
  const char* modName() const { return m_module.modName(); }
  const CCoreTraceModule& module() const { return m_module; }
  static const char* fileName() { return "<filenames-not-available-anymore>"; }
  uint32_t threadOrdinal() const { return m_threadOrdinal; }
  uint32_t signature() const { return m_signature; }
  uint32_t flags() const { return m_flags; }

  void logN(void* ctx, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  void logD(void* ctx, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  void logI(void* ctx, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  void logW(void* ctx, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  void logE(void* ctx, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  void logC(void* ctx, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  // Log at a level given at run time (0 NONE .. 5 CRITICAL); used by the typed helpers.
  void logAt(uint8_t level, const char* format, ...) const __attribute__((format(printf, 3, 4)));

  // The process-wide empty scope (module "NOMOD", no function name).
  static const CCoreTrace& Empty();

 private:
  void logV(uint8_t level, const char* format, __builtin_va_list args) const;
  bool flowTracked() const;

  CCoreTraceModule& m_module;
  const char* m_funName;
  uint32_t m_signature;
  uint32_t m_threadOrdinal;
  uint32_t m_flags;
};

TQCORE_API uint32_t GetActivityCounter();

}  // namespace tqcore

// One trace module per source file (namespace scope), or per header function (local static).
#define TQ_TRACE_MODULE(name) static ::tqcore::CCoreTraceModule ___cm(name, nullptr)
// First statement of every function: its qualified name as a literal.
#define TQ_TRACE_SCOPE(fn) ::tqcore::CCoreTrace ___ct(fn, ___cm)
#define TQ_TRACE_SCOPE_FLAGS(fn, flags) ::tqcore::CCoreTrace ___ct(fn, ___cm, flags)
