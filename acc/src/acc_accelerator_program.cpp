#include "acc_accelerator_program.h"

#include <array>
#include <new>

#include "acc_impl_check.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_accelerator_program");

namespace tqacc {

namespace {

// Element sizes by value; 0 marks a value without a size.
constexpr std::array<uint8_t, 29> kDATA_TYPE_SIZES = {
    1, 1, 2, 2, 4, 4, 8, 8, 4, 8,  // 0..9
    0,                             // 10
    8, 12, 16, 8, 12, 16, 8, 12, 16, 16,  // 11..20
    36, 64, 24, 24, 32, 32, 48, 48,  // 21..28
};

}  // namespace

uint64_t DataTypeSize(DataType type) {
  TQ_TRACE_SCOPE("tqacc::DataTypeSize");
  const uint64_t size = type < kDATA_TYPE_SIZES.size() ? kDATA_TYPE_SIZES[type] : 0;
  if (0 == size) TQ_BUG("true", "Unsupported data type");
  return size;
}

struct CAcceleratorProgram::Impl {
  uint32_t m_id = kINVALID_ID;
};

CAcceleratorProgram::CAcceleratorProgram() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorProgram::CAcceleratorProgram");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CAcceleratorProgram::~CAcceleratorProgram() { delete m_pImpl; }

bool CAcceleratorProgram::isNIL() const { return true; }

uint32_t CAcceleratorProgram::id() const {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorProgram::id");
  TQACC_NEEDS_IMPL(kINVALID_ID);
  return m_pImpl->m_id;
}

void CAcceleratorProgram::setID(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CAcceleratorProgram::setID");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_id = id;
}

}  // namespace tqacc
