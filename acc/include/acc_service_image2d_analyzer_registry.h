#pragma once
// tqacc::CCSImage2DAnalyzerRegistry: the process's registry of image analyzers. Each has two
// keys: its name, unique here, and the id "A-%08zu" that the registry gives it on addition
// (A-00000001 first, never reused). The registry owns no analyzer: whoever built one keeps it
// alive and removes it before destroying it. Every operation but enumerate holds one mutex.
#include <cstdint>
#include <functional>
#include <string>

#include "acc_export.h"
#include "acc_image2d_analyzer.h"
#include "core_expected.h"
#include "core_service.h"

namespace tqacc {

class TQACC_API CCSImage2DAnalyzerRegistry : public tqcore::CCoreService {
 public:
  CCSImage2DAnalyzerRegistry();
  ~CCSImage2DAnalyzerRegistry() override;
  CCSImage2DAnalyzerRegistry(const CCSImage2DAnalyzerRegistry&) = delete;
  CCSImage2DAnalyzerRegistry& operator=(const CCSImage2DAnalyzerRegistry&) = delete;

  static const char* Type() { return "tqacc::CCSImage2DAnalyzerRegistry"; }
  const char* type() const override { return Type(); }

  // Gives the analyzer (its name set) the next id and registers it under both keys; a name
  // registered already fails "Analyzer with that name already registred" and changes nothing.
  tqcore::CExpected<bool> itemAdd(CImage2DAnalyzer& analyzer);
  // Unregisters both keys (the analyzer lives on); an id not registered fails "Item does not exist".
  tqcore::CExpected<bool> itemRemove(const std::string& id);
  CImage2DAnalyzer* item(const std::string& id);
  const CImage2DAnalyzer* item(const std::string& id) const;
  CImage2DAnalyzer* itemByName(const std::string& name);
  bool contains(const std::string& id) const;
  bool exists(const std::string& name) const;
  uint64_t count() const;
  // Calls callback per id (in no particular order) until one returns false (then false); an
  // empty callback or registry gives true. Takes no lock, so the callback may call the other
  // operations; callers keep it apart from additions and removals on other threads.
  bool enumerate(const std::function<bool(const std::string&)>& callback);

 protected:
  // The id text of a counter value ("A-" and at least eight decimal digits).
  static std::string IDFor(uint64_t counter);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
