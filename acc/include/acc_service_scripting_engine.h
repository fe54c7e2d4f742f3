#pragma once
// tqacc::CCSScriptingEngine: the process's keyword script engine as a core service. Every
// algorithm the controller offers and every operation a plug-in publishes to scripts is a
// keyword of this engine; the engine itself brings no keyword.
//
// Text form read by load(): one statement per line, the keyword first and its arguments after
// it, separated by blanks or tabs; empty lines and lines whose first non-blank character is
// '#' are skipped. A 0 byte ends the text early, so callers may pass the length with or
// without the terminating 0.
#include <cstdint>

#include "acc_export.h"
#include "core_expected.h"
#include "core_script_abstract.h"
#include "core_service.h"

namespace tqacc {

class TQACC_API CCSScriptingEngine : public tqcore::CCoreService, public tqcore::CAbstractScript {
 public:
  CCSScriptingEngine();
  ~CCSScriptingEngine() override;
  CCSScriptingEngine(const CCSScriptingEngine&) = delete;
  CCSScriptingEngine& operator=(const CCSScriptingEngine&) = delete;

  static const char* Type() { return "tqacc::CCSScriptingEngine"; }
  const char* type() const override { return Type(); }

  using tqcore::CAbstractScript::load;
  // Appends one item per statement; the number of items appended.
  tqcore::CExpected<uint64_t> load(const char* data, uint64_t size) override;
};

}  // namespace tqacc
