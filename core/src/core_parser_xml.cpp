#include "core_parser_xml.h"

#include <map>
#include <new>

#include "core_abort.h"
#include "core_trace.h"
#include "core_parser_xml_expat.h"
#include "core_parser_common.h"

TQ_TRACE_MODULE("core_parser_xml");

namespace tqcore {

struct CParserXML::Impl {
  Handler m_aEH[kCOUNT];
  ProgressHandler progress;
  bool bMuted = false;
};

namespace {

// Slot checks of setHandlerFor and handlerFor; true when the type names a slot.
bool ValidSlot(CParserXML::EventType type, const CCoreTrace& ___ct) {
  if (CParserXML::EventType::kCOUNT == type) {
    TQ_BUG("EventType::kCOUNT == type", "Bad event type");
    return false;
  }
  if (static_cast<size_t>(type) >= static_cast<size_t>(CParserXML::kCOUNT)) {
    TQ_BUG("static_cast<size_t>(type) >= TQ_CORE_ARRAY_SIZE(m_pImpl->m_aEH)", "Out of range");
    return false;
  }
  return true;
}

}  // namespace

CParserXML::CParserXML() {
  TQ_TRACE_SCOPE("tqcore::CParserXML::CParserXML");
  m_pImpl = new (std::nothrow) Impl();
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CParserXML::~CParserXML() { delete m_pImpl; }

CParserXML& CParserXML::CreateInstance(const CProperties& properties) {
  TQ_TRACE_SCOPE("tqcore::CParserXML::CreateInstance");
  return detail::ParserRegistry<CParserXML>::Create<CParserXML_Expat>(properties, ___ct, "nullptr == pXML");
}

void CParserXML::DestroyInstance(CParserXML& parser) {
  TQ_TRACE_SCOPE("tqcore::CParserXML::DestroyInstance");
  detail::ParserRegistry<CParserXML>::Destroy(parser, ___ct);
}

void CParserXML::setHandlerFor(EventType type, const Handler& handler) {
  TQ_TRACE_SCOPE("tqcore::CParserXML::setHandlerFor");
  if (nullptr == m_pImpl || !ValidSlot(type, ___ct)) return;
  m_pImpl->m_aEH[type] = handler;
}

CParserXML::Handler CParserXML::handlerFor(EventType type) const {
  TQ_TRACE_SCOPE("tqcore::CParserXML::handlerFor");
  if (nullptr == m_pImpl || !ValidSlot(type, ___ct)) return Handler();
  return m_pImpl->m_aEH[type];
}

void CParserXML::setProgressHandler(const ProgressHandler& handler) {
  TQ_TRACE_SCOPE("tqcore::CParserXML::setProgressHandler");
  if (nullptr != m_pImpl) m_pImpl->progress = handler;
}

CParserXML::ProgressHandler CParserXML::progressHandler() const {
  TQ_TRACE_SCOPE("tqcore::CParserXML::progressHandler");
  return (nullptr == m_pImpl) ? ProgressHandler() : m_pImpl->progress;
}

CExpected<uint64_t> CParserXML::parse(CUnsafeBufferReader& reader) {
  TQ_TRACE_SCOPE("tqcore::CParserXML::parse");
  if (reader.isNIL()) return TQ_ERROR("Input reader is NIL");
  const char* pData = reader.unsafeCStringAt(0);
  const uint64_t szCount = reader.countInBytes();
  // A malformed document is reported before any handler runs.
  if (nullptr != m_pImpl) m_pImpl->bMuted = true;
  auto checked = parse(pData, szCount);
  if (nullptr != m_pImpl) m_pImpl->bMuted = false;
  if (checked.isError()) return checked.error();
  reset();
  return parse(pData, szCount);
}

CExpected<uint64_t> CParserXML::parse(const CBuffer& buffer) {
  TQ_TRACE_SCOPE("tqcore::CParserXML::parse");
  return detail::ParseBufferForm(*this, buffer, ___ct);
}

void CParserXML::dispatch(const HandlerData& data) const {
  if (nullptr == m_pImpl || m_pImpl->bMuted) return;
  const Handler& handler = m_pImpl->m_aEH[data.eType];
  if (handler) handler(data);
}

bool CParserXML::muted() const { return nullptr == m_pImpl || m_pImpl->bMuted; }

void CParserXML::reportProgress(const CProgressInfo& info) const {
  if (nullptr != m_pImpl && m_pImpl->progress) (void)m_pImpl->progress(info);
}

}  // namespace tqcore
