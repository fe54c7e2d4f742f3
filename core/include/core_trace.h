#pragma once
// Trace modules and trace scopes: every source module declares one trace module, every
// function opens a trace scope naming it. Scopes give errors and reports their origin,
// filter log calls by the module's switches and feed flow tracking.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>
#include "core_export.h"

namespace tqcore {

class CTraceAuthModule;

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
  // Plain word accesses (relaxed): a change reaches other threads without ordering.
  unsigned char level() const { return static_cast<unsigned char>(m_level.load(std::memory_order_relaxed) & 0xFFu); }
  void setLevel(unsigned char level) { m_level.store(level, std::memory_order_relaxed); }
  bool isTracingEnabled() const { return m_tracing.load(std::memory_order_relaxed) == 1; }
  void setTracingEnabled(bool on) { m_tracing.store(on ? 1u : 0u, std::memory_order_relaxed); }
  bool isLoggingEnabled() const { return m_logging.load(std::memory_order_relaxed) == 1; }
  void setLoggingEnabled(bool on) { m_logging.store(on ? 1u : 0u, std::memory_order_relaxed); }

 private:
  const char* m_name;
  const PackageInfo* m_pPackageInfo;
  uint32_t m_ordinal;
  std::atomic<uint32_t> m_tracing;
  std::atomic<uint32_t> m_logging;
  std::atomic<uint32_t> m_level;
};

// The module registered under exactly this name (numbered names included).
TQCORE_API CCoreTraceModule& Module(const char* name);
// Appends every registered module in ascending order of registered names.
TQCORE_API void ModuleList(std::vector<CCoreTraceModule*>& modules);
TQCORE_API void ModuleEnableTracingOnAll(bool on);

class TQCORE_API CCoreTrace {
 public:
  // One flow-tracking event: kind in bits 0-1 of the first word (3 entered, 2 left, 0 only
  // in the idle heartbeat), the thread ordinal modulo 16384 in bits 2-15; the scope's
  // signature in the second word.
  struct FlowItem {
    uint32_t first = 0;
    uint32_t second = 0;

    static constexpr uint32_t kKIND_ENTER = 3;
    static constexpr uint32_t kKIND_EXIT = 2;
    static FlowItem Make(uint32_t kind, uint32_t threadOrdinal, uint32_t signature) {
      return FlowItem{(kind & 0x3u) | ((threadOrdinal % 16384u) << 2), signature};
    }
    uint32_t kind() const { return first & 0x3u; }
    uint32_t threadOrdinal() const { return (first >> 2) & 0x3FFFu; }
    uint32_t signature() const { return second; }
  };
  // Called on the "FlowTracking" thread with (joined "module/function" text or null for an
  // unknown signature, "", item) per item, and with (null, null, all-zero item) about once
  // a millisecond while the queue is idle.
  using TrackingCallback = std::function<void(const char*, const char*, const FlowItem&)>;
  // Installs the callback (an empty function removes it); starts flow tracking if needed.
  static void InjectTrackingThreadCallback(const TrackingCallback& callback);
  // Seed of the scope signatures, the same in every library.
  static constexpr uint32_t kSIGNATURE_SEED = 0x7A3C5E19u;

  // The function-execution gate (off until enabled): while it is on, every scope of a
  // module with tracing on asks the registered trace authorisation module whether its
  // function may run, and hands a refusal to the module's manageUnauthorized.
  static void EnablePBFE(bool on);
  static bool IsPBFEEnabled();
  // True while the gate is off, otherwise the module's answer for this scope.
  bool isAuthorized(CTraceAuthModule& module) const;
  // Writes "<application name>.af_db" in the current folder: every function recorded by
  // flow tracking as "\"text\"=signature" lines, then as "signature=\"text\"" lines.
  static bool SavePBFEDatabase();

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
  bool wantsFlow() const;
  void enterFlow();
  void checkGate();

  CCoreTraceModule& m_module;
  const char* m_funName;
  uint32_t m_signature;
  uint32_t m_threadOrdinal;
  uint32_t m_flags;
};

TQCORE_API uint32_t GetActivityCounter();

// Flow tracking: trace scopes of modules with tracing on store entry and exit items in a
// lock-free queue; the "FlowTracking" thread resolves their signatures and hands them to
// the injected callback. The queue and the thread are made on first need (a traced scope
// or an injected callback), and the thread is stopped and joined at process exit.
class TQCORE_API CFlowTrackingHandler {
 public:
  static constexpr uint64_t kQUEUE_CELLS = 4194304;

  // The process's handler (lives until the process ends).
  static CFlowTrackingHandler& Instance();
  // True once the tracking thread has been started; trace scopes test it before each flow step.
  static bool IsReady();

  // Makes the queue and starts the thread unless done already; true when tracking is ready.
  bool start();
  // Stores the item, retrying until a cell is free (gives up once tracking has stopped).
  void enqueue(const CCoreTrace::FlowItem& item);
  // Records the text under the signature unless one is recorded already.
  void registerName(const char* text, uint32_t signature);
  // Calls fn with every recorded (signature, text), in no particular order.
  void enumerateNames(const std::function<void(uint32_t, const char*)>& fn);
  // 1 for the first thread that asks, then 2, 3, ...; keyed by the OS thread id.
  uint32_t ordinalOfCallingThread();
  // The tracking thread is in its loop.
  bool isRunning() const;
  void setCallback(const CCoreTrace::TrackingCallback& callback);
  // Asks the thread to stop and joins it (at process exit).
  void stop();

 private:
  CFlowTrackingHandler();
  ~CFlowTrackingHandler() = delete;
  void run();
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore

namespace tqcore::detail {
// The scope name "qualifiedClass<arguments>::member" of a class-template member, with the
// instance's template arguments as g++ spells them in the function's __PRETTY_FUNCTION__
// ("tqcore::CExpected<int,tqcore::CError>::get"). The text lives until the process ends.
TQCORE_API const char* TemplateScopeName(const char* pretty, const char* qualifiedClass, const char* member);
}  // namespace tqcore::detail

// One trace module per source file (namespace scope), or per header function (local static).
#define TQ_TRACE_MODULE(name) static ::tqcore::CCoreTraceModule ___cm(name, nullptr)
// First statement of every function: its qualified name as a literal.
#define TQ_TRACE_SCOPE(fn) ::tqcore::CCoreTrace ___ct(fn, ___cm)
#define TQ_TRACE_SCOPE_FLAGS(fn, flags) ::tqcore::CCoreTrace ___ct(fn, ___cm, flags)
// Scope of a class-template member, named after its instance (made once per instance).
#define TQ_TRACE_SCOPE_TEMPLATE(qualifiedClass, member)                                                  \
  static const char* const ___fn =                                                                     \
      ::tqcore::detail::TemplateScopeName(__PRETTY_FUNCTION__, qualifiedClass, member);                \
  ::tqcore::CCoreTrace ___ct(___fn, ___cm)
