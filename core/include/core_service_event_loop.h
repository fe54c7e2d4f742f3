#pragma once
// Event loop service: lets long work deep in the libraries keep the host's user interface
// alive. Executables with an event loop derive from it, implement pumpEvents and register an
// instance made on their main thread.
#include <cstdint>
#include "core_export.h"
#include "core_service.h"

namespace tqcore {

class TQCORE_API CCSEventLoop : public CCoreService {
 public:
  CCSEventLoop();
  ~CCSEventLoop() override;
  CCSEventLoop(const CCSEventLoop&) = delete;
  CCSEventLoop& operator=(const CCSEventLoop&) = delete;

  static const char* Type() { return "tqcore::CCSEventLoop"; }
  const char* type() const override { return Type(); }
  virtual void pumpEvents() = 0;

  // Runs the host's pump once; only on the thread that constructed the service (a call
  // from another thread is a bug report and the pump does not run).
  void processEvents();

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
