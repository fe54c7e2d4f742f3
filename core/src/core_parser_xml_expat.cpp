#include "core_parser_xml_expat.h"

#include <cstring>

#include "core_abort.h"
#include "core_trace.h"
#include "core_byte_string.h"
#include "core_properties.h"
#include "core_property_io.h"

TQ_TRACE_MODULE("core_parser_xml_expat");

namespace tqcore {

// libexpat's callbacks, with the parser as user pointer.
struct ExpatCallbacks {
  static CParserXML_Expat& Parser(void* pUser) { return *static_cast<CParserXML_Expat*>(pUser); }

  // The record of a start or end tag: depth before the change, local name.
  static CParserXML::HandlerData TagEvent(CParserXML_Expat& parser, CParserXML::EventType type,
                                          const XML_Char* pName) {
    CParserXML::HandlerData data;
    data.eType = type;
    data.szDepth = parser.depth();
    data.pName = parser.localName(pName);
    return data;
  }

  static void PrivExpatElemSrt(void* pUser, const XML_Char* pName, const XML_Char** ppAtts) {
    TQ_TRACE_SCOPE("PrivExpatElemSrt");
    CParserXML_Expat& parser = Parser(pUser);
    if (!parser.muted()) {
      CParserXML::HandlerData data = TagEvent(parser, CParserXML::kSTART_ELEMENT, pName);
      for (const XML_Char** pp = ppAtts; nullptr != pp && nullptr != pp[0]; pp += 2) {
        const XML_Char* pAtV = pp[1];
        TQ_BUG_IF(nullptr == pAtV, "Should not happen");
        if (nullptr == pAtV) break;
        data.mAttributes.emplace(pp[0], pAtV);
      }
      parser.dispatch(data);
    }
    parser.depthInc();
  }

  static void ElemEnd(void* pUser, const XML_Char* pName) {
    CParserXML_Expat& parser = Parser(pUser);
    if (!parser.muted()) parser.dispatch(TagEvent(parser, CParserXML::kEND_ELEMENT, pName));
    parser.depthDec();
  }

  // Each run libexpat delivers is taken alone: leading white space skipped, trailing kept.
  static void CharacterData(void* pUser, const XML_Char* pText, int iLength) {
    CParserXML_Expat& parser = Parser(pUser);
    if (parser.muted() || iLength <= 0) return;
    uint64_t szRemaining = 0;
    const char* pStart = CByteString::LTrim(pText, static_cast<uint64_t>(iLength), &szRemaining);
    if (nullptr == pStart || 0 == szRemaining) return;
    Deliver(parser, CParserXML::kCHARACTER_DATA, pStart, szRemaining);
  }

  static void Comment(void* pUser, const XML_Char* pText) {
    CParserXML_Expat& parser = Parser(pUser);
    const uint64_t szLength = (nullptr == pText) ? 0 : std::strlen(pText);
    if (parser.muted() || 0 == szLength) return;
    Deliver(parser, CParserXML::kCOMMENT, pText, szLength);
  }

  static void Deliver(CParserXML_Expat& parser, CParserXML::EventType type, const char* p, uint64_t n) {
    CParserXML::HandlerData data;
    data.eType = type;
    data.szDepth = parser.depth();
    data.bufData = CBuffer::AssumeInside(p, n, n);
    parser.dispatch(data);
  }

  static void NamespaceStart(void* pUser, const XML_Char* pPrefix, const XML_Char* pURI) {
    if (nullptr != pPrefix && nullptr != pURI) Parser(pUser).setNS(pURI);
  }

  static void NamespaceEnd(void*, const XML_Char*) {}
};

CParserXML_Expat::CParserXML_Expat(const CProperties& properties) {
  TQ_TRACE_SCOPE("tqcore::CParserXML_Expat::CParserXML_Expat");
  std::string strEncoding;
  if (properties.contains("encoding")) strEncoding = PGet<std::string>(properties, "encoding", std::string());
  m_pParser = XML_ParserCreateNS(strEncoding.empty() ? nullptr : strEncoding.c_str(), kNS_SEPARATOR);
  if (nullptr == m_pParser) {
    ___ct.logE(nullptr, "Could not create XML parser !");
    return;
  }
  install();
}

CParserXML_Expat::~CParserXML_Expat() {
  if (nullptr != m_pParser) XML_ParserFree(m_pParser);
}

void CParserXML_Expat::install() {
  XML_SetUserData(m_pParser, this);
  XML_SetElementHandler(m_pParser, &ExpatCallbacks::PrivExpatElemSrt, &ExpatCallbacks::ElemEnd);
  XML_SetCharacterDataHandler(m_pParser, &ExpatCallbacks::CharacterData);
  XML_SetCommentHandler(m_pParser, &ExpatCallbacks::Comment);
  XML_SetNamespaceDeclHandler(m_pParser, &ExpatCallbacks::NamespaceStart, &ExpatCallbacks::NamespaceEnd);
  // Documents come from files and peers: no external entity is ever loaded (no handler for
  // them is installed) and parameter entities are not parsed.
  XML_SetParamEntityParsing(m_pParser, XML_PARAM_ENTITY_PARSING_NEVER);
}

const char* CParserXML_Expat::localName(const XML_Char* pName) {
  const char* pSep = std::strchr(pName, kNS_SEPARATOR);
  if (nullptr == pSep || '\0' == pSep[1]) return pName;
  const char* pNext = std::strchr(pSep + 1, kNS_SEPARATOR);
  if (nullptr == pNext) return pSep + 1;
  m_strName.assign(pSep + 1, pNext);
  return m_strName.c_str();
}

void CParserXML_Expat::setNS(const char* pText) {
  std::memset(m_aNS, 0, sizeof(m_aNS));
  if (nullptr != pText) std::strncpy(m_aNS, pText, sizeof(m_aNS) - 1);
}

CExpected<uint64_t> CParserXML_Expat::parse(const char* data, uint64_t size) {
  TQ_TRACE_SCOPE("tqcore::CParserXML_Expat::parse");
  if (nullptr == m_pParser) return TQ_ERROR("XML parser not initialized.");
  uint64_t szHanded = 0;
  XML_Status eStatus = XML_STATUS_OK;
  if (size < kPIECE_SIZE) {
    eStatus = XML_Parse(m_pParser, data, static_cast<int>(size), XML_TRUE);
    szHanded = size;
  } else {
    CProgressInfo info;
    info.uProgressTotal = size;
    const auto handOver = [&](uint64_t szPiece, XML_Bool bFinal) {
      eStatus = XML_Parse(m_pParser, data + szHanded, static_cast<int>(szPiece), bFinal);
      szHanded += szPiece;
      info.uProgressCur = szHanded;
      reportProgress(info);
    };
    while (XML_STATUS_OK == eStatus && size - szHanded >= kPIECE_SIZE) handOver(kPIECE_SIZE, XML_FALSE);
    if (XML_STATUS_OK == eStatus) handOver(size % kPIECE_SIZE, XML_TRUE);
  }
  if (XML_STATUS_ERROR == eStatus) {
    (void)status();
    const XML_Error eCode = XML_GetErrorCode(m_pParser);
    m_status.uErrorCode = static_cast<uint32_t>(eCode);
    m_status.pErrorText = XML_ErrorString(eCode);
    m_status.szErrorLine = XML_GetErrorLineNumber(m_pParser);
    m_status.szErrorColumn = XML_GetErrorColumnNumber(m_pParser);
    m_status.szErrorByteIndex = static_cast<uint64_t>(XML_GetErrorByteIndex(m_pParser));
    return TQ_ERROR(nullptr != m_status.pErrorText ? m_status.pErrorText : "");
  }
  return szHanded;
}

void CParserXML_Expat::reset() {
  m_szDepth = 0;
  if (nullptr == m_pParser) return;
  XML_ParserReset(m_pParser, nullptr);
  install();
}

const CParserXML::StatusInfo& CParserXML_Expat::status() {
  if (nullptr == m_pParser) return m_status;
  XML_ParsingStatus ps;
  XML_GetParsingStatus(m_pParser, &ps);
  if (static_cast<uint32_t>(ps.parsing) <= 3) m_status.eState = static_cast<uint32_t>(ps.parsing);
  m_status.szCurByteCount = static_cast<uint64_t>(XML_GetCurrentByteCount(m_pParser));
  m_status.szCurByteIndex = static_cast<uint64_t>(XML_GetCurrentByteIndex(m_pParser));
  m_status.szCurColumn = XML_GetCurrentColumnNumber(m_pParser);
  m_status.szCurLine = XML_GetCurrentLineNumber(m_pParser);
  return m_status;
}

void CParserXML_Expat::parsingStop() {
  if (nullptr != m_pParser) XML_StopParser(m_pParser, XML_TRUE);
}

void CParserXML_Expat::parsingResume() {
  if (nullptr != m_pParser) XML_ResumeParser(m_pParser);
}

}  // namespace tqcore
