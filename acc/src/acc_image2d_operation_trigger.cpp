#include <new>

#include "acc_image2d_operation_manager.h"
#include "acc_impl_check.h"
#include "core_abort.h"
#include "core_error.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_operation_trigger");

namespace tqacc {

struct CI2DOperationTrigger::Impl {
  CI2DOperationManager* pManager = nullptr;
};

CI2DOperationTrigger::CI2DOperationTrigger() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationTrigger::CI2DOperationTrigger");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CI2DOperationTrigger::CI2DOperationTrigger(const CI2DOperationTrigger& other) : CI2DOperationTrigger() {
  if (nullptr != m_pImpl && nullptr != other.m_pImpl) m_pImpl->pManager = other.m_pImpl->pManager;
}

CI2DOperationTrigger::CI2DOperationTrigger(CI2DOperationTrigger&& other) noexcept : CI2DOperationTrigger() {
  if (nullptr != m_pImpl && nullptr != other.m_pImpl) m_pImpl->pManager = other.m_pImpl->pManager;
}

CI2DOperationTrigger& CI2DOperationTrigger::operator=(const CI2DOperationTrigger& other) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationTrigger::operator=");
  TQACC_NEEDS_IMPL(*this);
  if (nullptr != other.m_pImpl) m_pImpl->pManager = other.m_pImpl->pManager;
  return *this;
}

CI2DOperationTrigger& CI2DOperationTrigger::operator=(CI2DOperationTrigger&& other) {
  return *this = static_cast<const CI2DOperationTrigger&>(other);
}

CI2DOperationTrigger::~CI2DOperationTrigger() { delete m_pImpl; }

void CI2DOperationTrigger::setOperationManager(CI2DOperationManager* manager) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationTrigger::setOperationManager");
  TQACC_NEEDS_IMPL();
  m_pImpl->pManager = manager;
}

CI2DOperationManager* CI2DOperationTrigger::operationManager() const {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationTrigger::operationManager");
  TQACC_NEEDS_IMPL(nullptr);
  return m_pImpl->pManager;
}

tqcore::CExpected<uint64_t> CI2DOperationTrigger::schedule(const char* analyzerName, const CImage2D& image,
                                                          const tqcore::CProperties& parameters,
                                                          const CI2DOperationSelector::CompletionFn& completion) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationTrigger::schedule");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  if (nullptr == m_pImpl->pManager) return TQ_ERROR("No operation manager available");
  return m_pImpl->pManager->forImage(image).scheduleAnalyzer(analyzerName, parameters, 0).onCompletion(completion).run();
}

}  // namespace tqacc
