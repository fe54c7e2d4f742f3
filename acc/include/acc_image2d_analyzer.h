#pragma once
// tqacc::CImage2DAnalyzer: a named analysis of an image. Its name is chosen by whoever builds
// it; its id is the text that the analyzer registry gives it when it is added. Analyzers have
// value semantics (copies are deep).
#include <string>

#include "acc_export.h"

namespace tqacc {

class CCSImage2DAnalyzerRegistry;

class TQACC_API CImage2DAnalyzer {
 public:
  // Name and id empty.
  CImage2DAnalyzer();
  CImage2DAnalyzer(const CImage2DAnalyzer& other);
  // The source is left without state.
  CImage2DAnalyzer(CImage2DAnalyzer&& other) noexcept;
  CImage2DAnalyzer& operator=(const CImage2DAnalyzer& other);
  CImage2DAnalyzer& operator=(CImage2DAnalyzer&& other) noexcept;
  ~CImage2DAnalyzer();

  const char* name() const;
  std::string id() const;

 protected:
  friend class CCSImage2DAnalyzerRegistry;
  void setName(const std::string& name);
  void setID(std::string id);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
