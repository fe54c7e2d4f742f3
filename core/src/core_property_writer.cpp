#include "core_property_writer.h"

#include <new>

#include "core_abort.h"
#include "core_property_collection.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_property_writer");

namespace tqcore {

struct CPropertyWriter::Impl {
  CPropertyCollection& pc;
};

CPropertyWriter::CPropertyWriter(CPropertyCollection& pc) : m_pImpl(nullptr) {
  TQ_TRACE_SCOPE("tqcore::CPropertyWriter::CPropertyWriter");
  m_pImpl = new (std::nothrow) Impl{pc};
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (m_pImpl != nullptr) m_pImpl->pc.acquire();
}

CPropertyWriter::~CPropertyWriter() {
  TQ_TRACE_SCOPE("tqcore::CPropertyWriter::~CPropertyWriter");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (m_pImpl == nullptr) return;
  m_pImpl->pc.release();
  delete m_pImpl;
}

CPropertyCollection& CPropertyWriter::pc() {
  TQ_TRACE_SCOPE("tqcore::CPropertyWriter::pc");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  return m_pImpl->pc;
}

}  // namespace tqcore
