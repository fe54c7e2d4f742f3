#pragma once
// Trace authorisation: while the function-execution gate is enabled
// (CCoreTrace::EnablePBFE), every traced scope of a module with tracing on asks the
// registered module whether its function may run on this thread; a refusal goes to
// manageUnauthorized, which by the process-wide handling mode holds the thread until the
// call is authorised, ends the process, raises an abort or only announces it. By default
// every call is authorised.
#include <cstdint>
#include <functional>
#include "core_export.h"

namespace tqcore {

class TQCORE_API CTraceAuthModule {
 public:
  enum Mode : uint32_t { kMODE_HANG = 0, kMODE_EXIT = 1, kMODE_ABORT = 2 };
  using Test = std::function<bool(uint32_t signature, uint32_t threadOrdinal, const char* functionName,
                                  const char* moduleName)>;

  virtual ~CTraceAuthModule() = default;
  virtual bool isAuthorized(uint32_t signature, uint32_t threadOrdinal, const char* functionName,
                            const char* moduleName) = 0;
  // Handles one refused call on its own thread; returns when the call may go on.
  virtual void manageUnauthorized(uint32_t signature, uint32_t threadOrdinal, const char* functionName,
                                  const char* moduleName);

  // The registered module (the default one, which authorises everything, unless another is
  // registered).
  static CTraceAuthModule& GetInstance();
  // Registers module (null changes nothing); returns the module registered before.
  static CTraceAuthModule* RegisterAuthModule(CTraceAuthModule* module);
  static void ResetAuthModule();
  static Mode HandlingModeForUnauthorized();
  static void SetHandlingModeForUnauthorized(Mode mode);

 protected:
  CTraceAuthModule() = default;
  CTraceAuthModule(const CTraceAuthModule&) = default;
  CTraceAuthModule& operator=(const CTraceAuthModule&) = default;
};

class TQCORE_API CTraceAuthModuleFromLambda : public CTraceAuthModule {
 public:
  explicit CTraceAuthModuleFromLambda(const Test& test) : m_test(test) {}
  CTraceAuthModuleFromLambda(const CTraceAuthModuleFromLambda&) = default;
  CTraceAuthModuleFromLambda& operator=(const CTraceAuthModuleFromLambda&) = default;
  CTraceAuthModuleFromLambda& operator=(CTraceAuthModuleFromLambda&&) = default;

  // Throws std::bad_function_call for an empty test.
  bool isAuthorized(uint32_t signature, uint32_t threadOrdinal, const char* functionName,
                    const char* moduleName) override {
    return m_test(signature, threadOrdinal, functionName, moduleName);
  }

  // A new module over a copy of the test, owned here until the next Make deletes it (so
  // call Make again only once that module is no longer registered). Not registered.
  static CTraceAuthModule& Make(const Test& test);

 private:
  Test m_test;
};

}  // namespace tqcore
