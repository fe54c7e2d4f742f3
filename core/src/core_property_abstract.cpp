#include "core_property_abstract.h"

#include "core_abort.h"
#include "core_impl_alloc.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_property_abstract");

namespace tqcore {

struct CAbstractProperty::Impl {
  uint32_t id = kINVALID_ID;
  std::string name;
  std::string type;
  uint64_t sizeInBytes = 0;
  uint64_t maxSizeInBytes = 0;
};

CAbstractProperty::CAbstractProperty() : m_pImpl(nullptr) {
  TQ_TRACE_SCOPE("tqcore::CAbstractProperty::CAbstractProperty");
  m_pImpl = detail::NewImpl<Impl>(___ct, __LINE__);
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CAbstractProperty::CAbstractProperty(const std::string& name, const std::string& type) : CAbstractProperty() {
  setName(name);
  setType(type);
}

CAbstractProperty::CAbstractProperty(const CAbstractProperty& other) : CAbstractProperty() {
  if (m_pImpl != nullptr && other.m_pImpl != nullptr) *m_pImpl = *other.m_pImpl;
}

CAbstractProperty::CAbstractProperty(CAbstractProperty&& other) noexcept : m_pImpl(other.m_pImpl) {
  other.m_pImpl = nullptr;
}

CAbstractProperty& CAbstractProperty::operator=(const CAbstractProperty& other) {
  if (this != &other && m_pImpl != nullptr && other.m_pImpl != nullptr) *m_pImpl = *other.m_pImpl;
  return *this;
}

CAbstractProperty& CAbstractProperty::operator=(CAbstractProperty&& other) noexcept {
  if (this == &other) return *this;
  detail::DeleteImpl(m_pImpl);
  m_pImpl = other.m_pImpl;
  other.m_pImpl = nullptr;
  return *this;
}

CAbstractProperty::~CAbstractProperty() { detail::DeleteImpl(m_pImpl); }

uint32_t CAbstractProperty::id() const { return m_pImpl->id; }
std::string CAbstractProperty::name() const { return m_pImpl->name; }
std::string CAbstractProperty::type() const { return m_pImpl->type; }
uint64_t CAbstractProperty::sizeInBytes() const { return m_pImpl->sizeInBytes; }
uint64_t CAbstractProperty::maxSizeInBytes() const { return m_pImpl->maxSizeInBytes; }
void CAbstractProperty::setID(uint32_t id) { m_pImpl->id = id; }
void CAbstractProperty::setName(const std::string& name) { m_pImpl->name = name; }
void CAbstractProperty::setType(const std::string& type) { m_pImpl->type = type; }
void CAbstractProperty::setSize(uint64_t size) { m_pImpl->sizeInBytes = size; }
void CAbstractProperty::setMaxSize(uint64_t size) { m_pImpl->maxSizeInBytes = size; }

}  // namespace tqcore
