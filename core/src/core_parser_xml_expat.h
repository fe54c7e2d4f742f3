#pragma once
// The libexpat back end of CParserXML (namespace-aware, separator '^').
#include <expat.h>

#include <string>
#include "core_parser_xml.h"

namespace tqcore {

class CParserXML_Expat : public CParserXML {
 public:
  explicit CParserXML_Expat(const CProperties& properties);
  ~CParserXML_Expat() override;
  using CParserXML::parse;
  CExpected<uint64_t> parse(const char* data, uint64_t size) override;
  bool isNIL() const override { return nullptr == m_pParser; }
  void reset() override;
  const StatusInfo& status() override;
  void parsingStop() override;
  void parsingResume() override;

  uint64_t depth() const { return m_szDepth; }
  void depthInc() { ++m_szDepth; }
  void depthDec() { --m_szDepth; }
  void setNS(const char* pText);

  static constexpr char kNS_SEPARATOR = '^';
  static constexpr uint64_t kPIECE_SIZE = 262144;

 private:
  friend struct ExpatCallbacks;
  void install();
  // The local name of a libexpat name ("uri^local" or "local").
  const char* localName(const XML_Char* pName);

  XML_Parser m_pParser = nullptr;
  StatusInfo m_status;
  uint64_t m_szDepth = 0;
  char m_aNS[1024] = {};
  std::string m_strName;  // working copy of a local name that is not a suffix of the libexpat name
};

}  // namespace tqcore
