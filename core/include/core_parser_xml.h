#pragma once
// Event-driven XML reader: one handler per event type, called synchronously in document
// order while a whole in-memory document is parsed. A document is checked completely before
// any handler runs. Parsers are made and destroyed only through CreateInstance and
// DestroyInstance; the back end (libexpat, namespace-aware) stays out of this header.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "core_expected.h"
#include "core_export.h"
#include "core_progress_info.h"

namespace tqcore {

class CProperties;

class TQCORE_API CParserXML {
 public:
  // The back end produces kSTART_ELEMENT, kEND_ELEMENT, kCHARACTER_DATA and kCOMMENT; the
  // other slots can hold handlers that are never called.
  enum EventType : uint32_t {
    kNONE = 0,
    kSTART_ELEMENT = 1,
    kEND_ELEMENT = 2,
    kCHARACTER_DATA = 3,
    kPROCESSING_INSTRUCTION = 4,
    kCOMMENT = 5,
    kSTART_CDATA_SECTION = 6,
    kEND_CDATA_SECTION = 7,
    kDEFAULT = 8,
    kSTART_DOCTYPE = 9,
    kEND_DOCTYPE = 10,
    kENTITY_DECL = 11,
    kNOTATION_DECL = 12,
    kSTART_NAMESPACE = 13,
    kEND_NAMESPACE = 14,
    kXML_DECL = 15,
    kELEMENT_DECL = 16,
    kATTLIST_DECL = 17,
    kSKIPPED_ENTITY = 18,
    kNOT_STANDALONE = 19,
    kUNPARSED_ENTITY_DECL = 20,
    kEXTERNAL_ENTITY_REF = 21,
    kCOUNT = 22
  };

  // Valid only during the handler call; pointers point into the parser's working memory.
  struct HandlerData {
    EventType eType = kNONE;
    uint64_t szDepth = 0;
    const char* pName = nullptr;  // local name of start and end tags
    std::unordered_map<std::string, const char*> mAttributes;  // start tags
    CBuffer bufData;  // read-only view of text and comments; NIL otherwise
  };

  struct StatusInfo {
    uint32_t eState = 0;  // 0 initialized, 1 parsing, 2 finished, 3 suspended
    uint32_t uErrorCode = 0;
    const char* pErrorText = nullptr;
    uint64_t szErrorLine = 0;
    uint64_t szErrorColumn = 0;
    uint64_t szErrorByteIndex = 0;
    uint64_t szCurByteIndex = 0;
    uint64_t szCurLine = 0;
    uint64_t szCurColumn = 0;
    uint64_t szCurByteCount = 0;
  };

  using Handler = std::function<void(const HandlerData&)>;
  using ProgressHandler = std::function<bool(const CProgressInfo&)>;

  // Reads the optional text property "encoding".
  static CParserXML& CreateInstance(const CProperties& properties);
  static void DestroyInstance(CParserXML& parser);

  CParserXML(const CParserXML&) = delete;
  CParserXML& operator=(const CParserXML&) = delete;
  virtual ~CParserXML();
  // Parses the bytes as one document; the value is the number of bytes handed over.
  virtual CExpected<uint64_t> parse(const char* data, uint64_t size) = 0;
  virtual bool isNIL() const = 0;
  // Needed before each further document.
  virtual void reset() = 0;
  virtual const StatusInfo& status() = 0;
  // From a handler: suspend the running parse (resumable).
  virtual void parsingStop() = 0;
  virtual void parsingResume() = 0;

  void setHandlerFor(EventType type, const Handler& handler);
  Handler handlerFor(EventType type) const;
  void setProgressHandler(const ProgressHandler& handler);
  ProgressHandler progressHandler() const;
  // Validation pass without handlers, then the event pass.
  CExpected<uint64_t> parse(CUnsafeBufferReader& reader);
  CExpected<uint64_t> parse(const CBuffer& buffer);

 protected:
  CParserXML();
  // Calls the handler of the event's slot unless the parser is muted or the slot is empty.
  void dispatch(const HandlerData& data) const;
  // True during the validation pass, when no handler runs.
  bool muted() const;
  void reportProgress(const CProgressInfo& info) const;

 private:
  struct Impl;
  Impl* m_pImpl = nullptr;
};

}  // namespace tqcore
