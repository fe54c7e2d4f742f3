#pragma once
// Registry of script-language executives by name. An unknown or empty name yields the NIL
// executive, which refuses every request. The service does not own the executives.
#include <cstdint>
#include <string>
#include <vector>
#include "core_expected.h"
#include "core_export.h"
#include "core_language_executive.h"
#include "core_service.h"

namespace tqcore {

class TQCORE_API CCSLanguageInterop : public CCoreService {
 public:
  CCSLanguageInterop();
  ~CCSLanguageInterop() override;
  CCSLanguageInterop(const CCSLanguageInterop&) = delete;
  CCSLanguageInterop& operator=(const CCSLanguageInterop&) = delete;

  static const char* Type() { return "tqcore::CCSLanguageInterop"; }
  const char* type() const override { return Type(); }

  virtual CLanguageExecutive& languageExecutiveByName(const std::string& name);
  // Replaces names by every registered name in ascending order; returns their number.
  virtual uint64_t enumerateLanguageExecutives(std::vector<std::string>& names) const;
  virtual CExpected<bool> languageExecutiveRegister(CLanguageExecutive& executive);
  virtual CExpected<bool> languageExecutiveUnregister(const std::string& name);
  virtual bool exists(const std::string& name) const;
  // Asks every registered executive to shut down, in name order; the registry stays.
  virtual void shutdown();

  // Hands the command line (program path included) to every registered executive.
  static void DispatchCommandLineArgs(int argc, char** argv);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
