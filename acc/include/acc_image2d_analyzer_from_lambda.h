#pragma once
// tqacc::CAnalyzerFromLambda<F>: registers an analyzer made of one function that handles every
// package, whatever its pixel type (UNDEF to REAL64), and a start-up handler that runs it over
// the selected pieces of the model it is started on. The caller removes it from the analyzer
// registry by the returned id when done.
#include <functional>
#include <string>

#include "acc_export.h"
#include "acc_image2d_analyzer.h"
#include "core_expected.h"

namespace tqacc {

template <typename F>
class CAnalyzerFromLambda {
 public:
  // The new analyzer's id, or the registry's refusal ("Analyzer with that name already
  // registred").
  static tqcore::CExpected<std::string> make(const std::string& name, const F& function);
};

extern template TQACC_API tqcore::CExpected<std::string> CAnalyzerFromLambda<CImage2DAnalyzer::Handler>::make(
    const std::string&, const CImage2DAnalyzer::Handler&);

}  // namespace tqacc
