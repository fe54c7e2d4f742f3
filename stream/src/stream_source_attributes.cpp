#include "stream_source_attributes.h"

#include "core_trace.h"

TQ_TRACE_MODULE("stream_source_attributes");

namespace tqstream {

struct CAttributesSource::Impl {};

CAttributesSource::CAttributesSource() : m_pImpl(nullptr) {}
CAttributesSource::~CAttributesSource() { delete m_pImpl; }
// Without the plural s of the class name.
std::string CAttributesSource::Type() { return "AttributeSource"; }
std::string CAttributesSource::type() const { return Type(); }

}  // namespace tqstream
