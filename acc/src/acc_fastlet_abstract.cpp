#include "acc_fastlet_abstract.h"

#include <new>

#include "acc_impl_check.h"
#include "core_abort.h"
#include "core_crc.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_fastlet_abstract");

namespace tqacc {

namespace {
constexpr uint32_t kTYPE_CODE_SEED = 0x8a889a54u;
}

struct CAbstractFastlet::Impl {
  uint32_t m_id = kINVALID_ID;
  std::string m_strName;
  std::string m_strType;
  std::string m_strModule;
  uint64_t m_typeCode = 0;
};

CAbstractFastlet::CAbstractFastlet(const std::string& name, const std::string& type, const std::string& module)
    : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CAbstractFastlet::CAbstractFastlet");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (m_pImpl == nullptr) return;
  m_pImpl->m_strName = name;
  m_pImpl->m_strType = type;
  m_pImpl->m_strModule = module;
  m_pImpl->m_typeCode = tqcore::CRC32OfData(type.data(), type.size(), kTYPE_CODE_SEED);
}

CAbstractFastlet::~CAbstractFastlet() { delete m_pImpl; }

uint32_t CAbstractFastlet::id() const {
  TQ_TRACE_SCOPE("tqacc::CAbstractFastlet::id");
  TQACC_NEEDS_IMPL(kINVALID_ID);
  return m_pImpl->m_id;
}
void CAbstractFastlet::setID(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CAbstractFastlet::setID");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_id = id;
}
std::string CAbstractFastlet::name() const {
  TQ_TRACE_SCOPE("tqacc::CAbstractFastlet::name");
  TQACC_NEEDS_IMPL(std::string());
  return m_pImpl->m_strName;
}
std::string CAbstractFastlet::type() const {
  TQ_TRACE_SCOPE("tqacc::CAbstractFastlet::type");
  TQACC_NEEDS_IMPL(std::string());
  return m_pImpl->m_strType;
}
std::string CAbstractFastlet::module() const {
  TQ_TRACE_SCOPE("tqacc::CAbstractFastlet::module");
  TQACC_NEEDS_IMPL(std::string());
  return m_pImpl->m_strModule;
}
uint64_t CAbstractFastlet::typeCode() const {
  TQ_TRACE_SCOPE("tqacc::CAbstractFastlet::typeCode");
  TQACC_NEEDS_IMPL(0);
  return m_pImpl->m_typeCode;
}

}  // namespace tqacc
