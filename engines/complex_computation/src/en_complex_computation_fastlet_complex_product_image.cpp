// COMPLEX_COMPUTATION::CPRODIMG: its registration, removal and function object; the registry
// helpers both operations share.
#include <string>

#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_service_manager.h"
#include "en_complex_computation_ops.h"

TQ_TRACE_MODULE("en_complex_computation_fastlet_complex_product_image");

namespace tq_en_complex_computation {

namespace detail {

void AddFastlet(const char* name, bool product, const tqcore::CCoreTrace& ___ct) {
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (fsr.contains(name)) return;
  auto expFAdd = product ? fsr.fastletAdd<FnComplexProduct>(name, FnComplexProduct(
                                                                      [](const tqacc::CImage2D& a, const tqacc::CImage2D& b,
                                                                         tqacc::CImage2D& out) {
                                                                        TQ_TRACE_SCOPE("COMPLEX_COMPUTATION::CPRODIMG");
                                                                        return ComplexProduct(a, b, out);
                                                                      }),
                                                            kMODULE)
                         : fsr.fastletAdd<FnComplexConjugate>(name, FnComplexConjugate(&ComplexConjugate), kMODULE);
  if (expFAdd.isError()) {
    const std::string message = expFAdd.error().message();
    TQ_BUG("expFAdd.isError()", message.c_str());
  }
}

void RemoveFastlet(const char* name, const char* callText, const tqcore::CCoreTrace& ___ct) {
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (!fsr.contains(name)) return;
  auto exp = fsr.fastletRemove(name);
  if (exp.isError()) {
    const std::string message = exp.error().message();
    ___ct.logE(nullptr, "%s E=%s", callText, message.c_str());
  }
}

}  // namespace detail

void fastlet_complex_product_image() {
  TQ_TRACE_SCOPE("tq_en_complex_computation::fastlet_complex_product_image");
  detail::AddFastlet(TQ_FASTLET_COMPLEX_COMPUTATION_CPRODIMG, true, ___ct);
}

void remove_fastlet_complex_product_image() {
  TQ_TRACE_SCOPE("tq_en_complex_computation::remove_fastlet_complex_product_image");
  detail::RemoveFastlet(TQ_FASTLET_COMPLEX_COMPUTATION_CPRODIMG,
                        "fsr.fastletRemove(TQ_FASTLET_COMPLEX_COMPUTATION_CPRODIMG)", ___ct);
}

}  // namespace tq_en_complex_computation
