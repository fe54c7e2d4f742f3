#pragma once
// tqacc::CCSScriptingEngine: the process's keyword script engine as a core service. Every
// algorithm the controller offers and every operation a plug-in publishes to scripts is a
// keyword of this engine; the engine itself brings the keywords "help" and "clear".
//
// Text form read by load(): one statement per line ("\n"), words separated by single blanks
// (two blanks give an empty word). The keyword is the first word trimmed of white space; a
// line whose keyword is empty or starts with '#' gives no item. The text ends at its first 0
// byte or after `size` bytes, whichever comes first.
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
  // Appends one item per statement; the value is the number of text lines read (blank and
  // comment lines included), not the number of items.
  tqcore::CExpected<uint64_t> load(const char* data, uint64_t size) override;
  void optimize() override;

 protected:
  // The built-in keyword groups, registered by the constructor in this order; a refused
  // keyword is logged and the others go on.
  void keywordRegisterAnalyzers();   // analyzer.list
  void keywordRegisterBuffers();     // tools.buffer.list
  void keywordRegisterFastlets();    // tools.fastlet.*
  void keywordRegisterHD();          // tools.hd.*
  void keywordRegisterImage2D();     // tools.image.*
  void keywordRegisterProperties();  // tools.store.create
  // "help" and "clear".
  void keywordRegisterHelp();

 private:
  struct Impl;
  Impl* m_pImpl = nullptr;
};

}  // namespace tqacc
