#include "core_property_reader.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <map>
#include <mutex>
#include <new>

#include "core_abort.h"
#include "core_property.h"
#include "core_property_abstract.h"
#include "core_strings.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_property_reader");

namespace tqcore {
namespace {

uint32_t CallingThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

}  // namespace

struct CPropertyAccessor::Impl {
  const CPropertyCollection* m_ppcRO = nullptr;
  CPropertyCollection* m_ppcRW = nullptr;
  ErrorHandler handler;
  // Threads may first use one accessor at the same time: the table is guarded, each list is
  // only ever touched by its own thread.
  std::mutex keysLock;
  std::map<uint32_t, std::vector<std::string>> pendingKeys;

  std::vector<std::string>& keysOfCallingThread() {
    std::lock_guard<std::mutex> guard(keysLock);
    return pendingKeys[CallingThreadId()];
  }
};

#define TQ_ACCESSOR_IMPL_CHECK() TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL")

CPropertyAccessor::CPropertyAccessor() : m_pImpl(nullptr) {
  TQ_TRACE_SCOPE("tqcore::CPropertyAccessor::CPropertyAccessor");
  m_pImpl = new (std::nothrow) Impl();
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CPropertyAccessor::CPropertyAccessor(CPropertyCollection& pc) : CPropertyAccessor() { setPropertyCollection(pc); }

CPropertyAccessor::CPropertyAccessor(const CPropertyCollection& pc) : CPropertyAccessor() {
  setPropertyCollection(pc);
}

CPropertyAccessor::~CPropertyAccessor() { delete m_pImpl; }

void CPropertyAccessor::setPropertyCollection(CPropertyCollection& pc) {
  TQ_TRACE_SCOPE("tqcore::CPropertyAccessor::setPropertyCollection");
  TQ_ACCESSOR_IMPL_CHECK();
  if (m_pImpl == nullptr) return;
  m_pImpl->m_ppcRO = &pc;
  m_pImpl->m_ppcRW = &pc;
}

void CPropertyAccessor::setPropertyCollection(const CPropertyCollection& pc) {
  TQ_TRACE_SCOPE("tqcore::CPropertyAccessor::setPropertyCollection");
  TQ_ACCESSOR_IMPL_CHECK();
  if (m_pImpl == nullptr) return;
  m_pImpl->m_ppcRO = &pc;
  m_pImpl->m_ppcRW = nullptr;
}

void CPropertyAccessor::setErrorHandler(const ErrorHandler& handler) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyAccessor::setErrorHandler");
  TQ_ACCESSOR_IMPL_CHECK();
  if (m_pImpl != nullptr) m_pImpl->handler = handler;
}

CPropertyAccessor& CPropertyAccessor::operator[](const std::string& key) {
  static_cast<const CPropertyAccessor&>(*this)[key];
  return *this;
}

const CPropertyAccessor& CPropertyAccessor::operator[](const std::string& key) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyAccessor::operator[]");
  TQ_ACCESSOR_IMPL_CHECK();
  if (m_pImpl != nullptr) m_pImpl->keysOfCallingThread().push_back(key);
  return *this;
}

void CPropertyAccessor::reset() const {
  TQ_TRACE_SCOPE("tqcore::CPropertyAccessor::reset");
  TQ_ACCESSOR_IMPL_CHECK();
  if (m_pImpl != nullptr) m_pImpl->keysOfCallingThread().clear();
}

std::string CPropertyAccessor::askFor() const {
  TQ_TRACE_SCOPE("tqcore::CPropertyAccessor::askFor");
  TQ_ACCESSOR_IMPL_CHECK();
  if (m_pImpl == nullptr) return std::string();
  std::vector<std::string>& keys = m_pImpl->keysOfCallingThread();
  const std::string path = keys.empty() ? std::string() : join(keys, "/");
  keys.clear();
  return path;
}

CPropertyAccessor::ErrorHandler CPropertyAccessor::eh() const {
  TQ_TRACE_SCOPE("tqcore::CPropertyAccessor::eh");
  TQ_ACCESSOR_IMPL_CHECK();
  return m_pImpl == nullptr ? ErrorHandler() : m_pImpl->handler;
}

CPropertyCollection* CPropertyAccessor::pc() {
  TQ_TRACE_SCOPE("tqcore::CPropertyAccessor::pc");
  TQ_ACCESSOR_IMPL_CHECK();
  if (m_pImpl == nullptr) return nullptr;
  TQ_BUG_IF(nullptr == m_pImpl->m_ppcRW, "Property collection is NULL");
  return m_pImpl->m_ppcRW;
}

const CPropertyCollection* CPropertyAccessor::pc() const {
  TQ_TRACE_SCOPE("tqcore::CPropertyAccessor::pc");
  TQ_ACCESSOR_IMPL_CHECK();
  if (m_pImpl == nullptr) return nullptr;
  TQ_BUG_IF(nullptr == m_pImpl->m_ppcRO, "Property collection is NULL");
  return m_pImpl->m_ppcRO;
}

bool CPropertyAccessor::contains(const std::string& name) const {
  const CPropertyCollection* p = pc();
  return p != nullptr && p->contains(name);
}

CExpected<bool> CPropertyAccessor::dump(const std::string& prefix, const CProperties& props) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyAccessor::dump");
  const CPropertyCollection* p = pc();
  if (p == nullptr) return CExpected<bool>(TQ_ERROR("Property collection is NULL"));
  return p->dump(prefix, props);
}

void CPropertyAccessor::enumerate(const CPropertyCollection::EnumerateCallback& fn) {
  if (CPropertyCollection* p = pc()) p->enumerate(fn);
}

CExpected<bool> CPropertyAccessor::registerChangeCB(const std::vector<std::string>& names,
                                                    const CPropertyCollection::ChangeCallback& cb) {
  TQ_TRACE_SCOPE("tqcore::CPropertyAccessor::registerChangeCB");
  CPropertyCollection* p = pc();
  if (p == nullptr) return CExpected<bool>(TQ_ERROR("Property collection is NULL"));
  return p->registerChangeCB(names, cb);
}

CExpected<uint64_t> CPropertyAccessor::setFromProperties(const CProperties& props, const std::string& key,
                                                         const std::string& path) {
  TQ_TRACE_SCOPE("tqcore::CPropertyAccessor::setFromProperties");
  CPropertyCollection* p = pc();
  if (p == nullptr) return TQ_ERROR("Property collection is NULL");
  return p->setFromProperties(props, key, path);
}

CExpected<uint64_t> CPropertyAccessor::setToProperties(CProperties& props, const std::string& path,
                                                       const std::string& key) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyAccessor::setToProperties");
  const CPropertyCollection* p = pc();
  if (p == nullptr) return TQ_ERROR("Property collection is NULL");
  return p->setToProperties(props, path, key);
}

std::string CPropertyAccessor::stringOf(const std::string& name, int count, ...) const {
  va_list args;
  va_start(args, count);
  const detail::SStringOfOptions options = detail::StringOfOptions(count, args);
  va_end(args);
  const CPropertyCollection* p = pc();
  return p == nullptr ? std::string() : p->stringOfArgs(name, options.number, options.separator);
}

struct CPropertyReader::Impl {
  const CPropertyCollection& m_pc;
};

CPropertyReader::CPropertyReader(const CPropertyCollection& pc) : m_pImpl(nullptr) {
  TQ_TRACE_SCOPE("tqcore::CPropertyReader::CPropertyReader");
  m_pImpl = new (std::nothrow) Impl{pc};
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CPropertyReader::~CPropertyReader() { delete m_pImpl; }

const CAbstractProperty* CPropertyReader::property(const std::string& strName, const std::string&) const {
  TQ_TRACE_SCOPE("tqcore::CPropertyReader::property");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (m_pImpl == nullptr) return nullptr;
  auto exp = m_pImpl->m_pc.property(strName);
  if (!exp.isError()) return exp.get();
  ___ct.logE(nullptr, "%s E=%s", "m_pImpl->m_pc.property(strName)", exp.error().message());
  return nullptr;
}

}  // namespace tqcore
