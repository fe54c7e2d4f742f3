#include "acc_accelerator_abstract.h"

#include <algorithm>

#include "acc_service_accelerators.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_accelerator_abstract");

namespace tqacc {

CAbstractAccelerator::~CAbstractAccelerator() = default;

std::vector<std::string> CAbstractAccelerator::reserved03() { return {}; }
uint32_t CAbstractAccelerator::reserved12() { return 0; }
uint32_t CAbstractAccelerator::reserved13() { return 0; }
uint32_t CAbstractAccelerator::reserved15() { return 0; }
uint32_t CAbstractAccelerator::reserved16() { return 0; }
uint32_t CAbstractAccelerator::reserved18() { return 0; }
uint32_t CAbstractAccelerator::reserved20() { return 0; }
uint32_t CAbstractAccelerator::reserved22() { return 0; }
uint32_t CAbstractAccelerator::reserved24() { return 0; }
uint32_t CAbstractAccelerator::reserved25() { return 0; }
uint32_t CAbstractAccelerator::reserved35() { return 0; }
uint32_t CAbstractAccelerator::reserved36() { return 0; }
uint32_t CAbstractAccelerator::reserved37() { return 0; }
bool CAbstractAccelerator::reserved38() { return false; }
bool CAbstractAccelerator::reserved39() { return false; }

void CAbstractAccelerator::jobMakeStart(CAcceleratorJob& job) { job.setStatus(CAcceleratorJob::kSTARTED); }
void CAbstractAccelerator::jobMakeComplete(CAcceleratorJob& job) { job.setStatus(CAcceleratorJob::kCOMPLETED); }

void EnumerateAccelerators(std::vector<AcceleratorSummary>& out) {
  COpenCL& service = tqcore::CCoreServiceManager::GetInstance().service<COpenCL>();
  std::vector<std::string> names;
  if (!service.acceleratorNames(names) || names.empty()) return;
  std::vector<AcceleratorSummary> list;
  list.reserve(names.size());
  for (const auto& name : names) {
    CAbstractAccelerator* pAcc = service.accelerator(name);
    if (nullptr == pAcc) continue;  // the service has reported the unknown name
    const bool bGPU = pAcc->isGPU();
    const int32_t score = pAcc->performanceIndex();
    const uint64_t memory = pAcc->memorySize();
    list.emplace_back(pAcc->name(), memory, score, bGPU);
  }
  // Ascending by score, then by memory: a strict weak ordering that keeps every order the
  // "both smaller" rule fixes.
  std::sort(list.begin(), list.end(), [](const AcceleratorSummary& a, const AcceleratorSummary& b) {
    if (std::get<2>(a) != std::get<2>(b)) return std::get<2>(a) < std::get<2>(b);
    return std::get<1>(a) < std::get<1>(b);
  });
  out = std::move(list);
}

}  // namespace tqacc
