#pragma once
// tqacc::CCSImage2DAnalyzerRegistry: the process's registry of image analyzers. Each has two
// keys: its name, unique here, and the id "A-%08zu" that the registry gives it on addition
// (A-00000001 first, never reused). An analyzer added by reference stays its builder's, who
// keeps it alive and removes it before destroying it; one handed over by pointer (the
// analyzer builder's heap copies) belongs to the registry, which releases it on removal and
// at its own end. Every operation but enumerate holds one mutex.
#include <cstdint>
#include <functional>
#include <memory>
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
  // The same, taking ownership: a refused analyzer is released before the call returns (a
  // null pointer is the error "Analyzer pointer is NULL").
  tqcore::CExpected<bool> itemAdd(std::unique_ptr<CImage2DAnalyzer> analyzer);
  // Unregisters both keys and releases the analyzer when the registry owns it (any other lives
  // on); an id not registered fails "Item does not exist".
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
  tqcore::CExpected<bool> addLocked(CImage2DAnalyzer& analyzer, const tqcore::CCoreTrace& scope);
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
