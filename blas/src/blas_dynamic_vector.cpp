#include "blas_dynamic_vector.h"

#include <limits>
#include <utility>

#include "acc_service_registry_buffer.h"
#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("blas_dynamic_vector");

namespace tqblas {

CAbstractVector::~CAbstractVector() = default;

CVector<double>::CVector(tqcore::CBuffer& buffer) {
  tqcore::CUnsafeBufferWriter writer(buffer);
  m_buffer = tqcore::CBuffer::AssumeMutableInside(writer.unsafeBytePtrAt(0), buffer.capacityInBytes(),
                                                  buffer.countInBytes());
  m_buffer.setID(buffer.id());
}

CVector<double>::CVector(CVector&& other) noexcept : m_buffer(other.m_buffer) {
  other.m_buffer.setID(tqcore::CBuffer::kINVALID_ID);
}

CVector<double>& CVector<double>::operator=(CVector&& other) noexcept {
  if (this == &other) return *this;
  release();
  m_buffer = other.m_buffer;
  other.m_buffer.setID(tqcore::CBuffer::kINVALID_ID);
  return *this;
}

CVector<double>::~CVector() {
  TQ_TRACE_SCOPE("tqblas::CVector<double>::~CVector");
  release();
}

void CVector<double>::release() {
  TQ_TRACE_SCOPE("tqblas::CVector<double>::release");
  const uint64_t id = m_buffer.id();
  if (tqcore::CBuffer::kINVALID_ID == id) return;
  m_buffer.setID(tqcore::CBuffer::kINVALID_ID);
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSCoreBufferRegistry>();
  auto exp = registry.itemRemove(id);
  TQ_BUG_IF(exp.isError(), exp.error().message());
}

CVector<double> CVector<double>::Empty(uint64_t n, const double& fill) {
  TQ_TRACE_SCOPE("tqblas::CVector<double>::Empty");
  if (0 == n) return CVector();
  if (n > std::numeric_limits<uint64_t>::max() / sizeof(double)) {
    tqcore::CConsole::GetInstance().perr("%s E=%s\n", "tqblas::CVector<double>::Empty", "Size overflow");
    return CVector();
  }
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSCoreBufferRegistry>();
  tqcore::CHeapBuffer heap = tqcore::CHeapBuffer::Create(n * sizeof(double), 0, ___ct, __LINE__);
  if (heap.isNIL()) {
    tqcore::CConsole::GetInstance().perr("%s E=%s\n", "tqblas::CVector<double>::Empty", "Allocation failed");
    return CVector();
  }
  tqcore::CBufferWriter(heap).nopWrite(heap.capacityInBytes());
  auto exp = registry.itemAdd(heap);
  TQ_BUG_IF(exp.isError(), exp.error().message());
  CVector made(registry.item(exp.get()));
  for (uint64_t i = 0; i < n; ++i) made[i] = fill;
  return made;
}

CVector<double> CVector<double>::From(const CVector& other) {
  TQ_TRACE_SCOPE("tqblas::CVector<double>::From");
  CVector made = Empty(other.size(), 0.0);
  for (uint64_t i = 0; i < made.size(); ++i) made[i] = other[i];
  return made;
}

double& CVector<double>::operator[](uint64_t x) {
  TQ_TRACE_SCOPE("tqblas::CVector<double>::operator []");
  const uint64_t szItem = m_buffer.capacityInBytes() / sizeof(double);
  TQ_BUG_IF(x >= szItem, "Out of range");
  double* p = reinterpret_cast<double*>(tqcore::CUnsafeBufferWriter(m_buffer).unsafeBytePtrAt(x * sizeof(double)));
  TQ_BUG_IF(nullptr == p, "Null pointer");
  return *p;
}

const double& CVector<double>::operator[](uint64_t x) const {
  TQ_TRACE_SCOPE("tqblas::CVector<double>::operator []");
  const uint64_t szItem = m_buffer.capacityInBytes() / sizeof(double);
  TQ_BUG_IF(x >= szItem, "Out of range");
  const double* p =
      reinterpret_cast<const double*>(tqcore::CUnsafeBufferReader(m_buffer).unsafeBytePtrAt(x * sizeof(double)));
  TQ_BUG_IF(nullptr == p, "Null pointer");
  return *p;
}

const void* CVector<double>::data() const { return tqcore::CUnsafeBufferReader(m_buffer).unsafeBytePtrAt(0); }

}  // namespace tqblas
