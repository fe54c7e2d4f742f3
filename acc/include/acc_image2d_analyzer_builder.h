#pragma once
// tqacc::CImage2DAnalyzerBuilder: how engines make their analyzers. The calls chain: name,
// per-pixel-type handlers, start-up handler and thread hook, then build(), which registers a
// deep copy in the analyzer registry; the registry owns that copy and gives it its id. The
// builder keeps its own analyzer, so building twice under one name fails the second time.
#include "acc_export.h"
#include "acc_image2d_analyzer.h"

namespace tqacc {

class TQACC_API CImage2DAnalyzerBuilder {
 public:
  CImage2DAnalyzerBuilder();
  ~CImage2DAnalyzerBuilder();
  CImage2DAnalyzerBuilder(const CImage2DAnalyzerBuilder& other) = default;
  CImage2DAnalyzerBuilder& operator=(const CImage2DAnalyzerBuilder& other);
  CImage2DAnalyzerBuilder& operator=(CImage2DAnalyzerBuilder&& other);

  CImage2DAnalyzerBuilder& setName(const std::string& name);
  // A code of 22 or more leaves an error nobody inspects: the abort handler reports it.
  CImage2DAnalyzerBuilder& set(PixelType type, const CImage2DAnalyzer::Handler& handler);
  CImage2DAnalyzerBuilder& onStartUp(const CImage2DAnalyzer::StartUpHandler& handler);
  CImage2DAnalyzerBuilder& onEachThread(const CImage2DAnalyzer::ThreadHook& hook);

  // The registered copy (valid while it stays registered), or the registry's error ("Analyzer
  // with that name already registred"), or "Could not copy Analyzer".
  tqcore::CExpected<CImage2DAnalyzer*> build();

 private:
  CImage2DAnalyzer m_analyzer;
};

}  // namespace tqacc
