#pragma once
// The XML object loader: reads an XML file into a tree of objects through tag sets. A tag set
// registered under an element name (top level) or under "parent/name" (nested) makes the
// object for that element; accepted children without a tag set are value elements whose
// text goes to the open object. Elements the open tag set does not accept are ignored, but
// their children are still judged against it.
#include <memory>
#include <stack>
#include <string>
#include <unordered_map>
#include <vector>
#include "core_buffer_disk.h"
#include "core_buffer_heap.h"
#include "core_byte_string.h"
#include "core_expected.h"
#include "core_parser_tag_set.h"
#include "core_parser_xml.h"
#include "core_properties.h"
#include "core_strings.h"

namespace tqcore {

template <typename T>
class CObjectLoader {
 public:
  CObjectLoader() = default;
  CObjectLoader(const CObjectLoader&) = delete;
  CObjectLoader& operator=(const CObjectLoader&) = delete;

  // The tag set for an element (nested under parentName when that is not empty); made on
  // first registration, returned for configuration on every call.
  template <typename U, typename P = NIL>
  CTagSet<U, P>& registerTagSet(const std::string& name, const std::string& parentName = std::string()) {
    TQ_TRACE_MODULE("core_parser_object_loader");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CObjectLoader", "registerTagSet");
    const std::string key = parentName.empty() ? name : join({parentName, name}, "/");
    auto& slot = m_mTagSets[key];
    if (!slot) slot = std::make_unique<CTagSet<U, P>>(name, std::string());
    auto* pTagSet = dynamic_cast<CTagSet<U, P>*>(slot.get());
    TQ_BUG_IF(nullptr == pTagSet, "Tag set registered with other types");
    if (nullptr == pTagSet) slot = std::make_unique<CTagSet<U, P>>(name, std::string());
    return *static_cast<CTagSet<U, P>*>(slot.get());
  }

  CExpected<T> load(const std::string& path) {
    TQ_TRACE_MODULE("core_parser_object_loader");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CObjectLoader", "load");
    clearState();
    CProperties props;
    CParserXML& parser = CParserXML::CreateInstance(props);
    struct Destroyer {
      CParserXML& p;
      ~Destroyer() { CParserXML::DestroyInstance(p); }
    } destroyer{parser};
    if (parser.isNIL()) return TQ_ERROR("Could not create parser");
    parser.setHandlerFor(CParserXML::kSTART_ELEMENT, [this](const CParserXML::HandlerData& d) { onStart(d); });
    parser.setHandlerFor(CParserXML::kEND_ELEMENT, [this](const CParserXML::HandlerData& d) { onEnd(d); });
    parser.setHandlerFor(CParserXML::kCHARACTER_DATA, [this](const CParserXML::HandlerData& d) { onText(d); });

    CDiskBuffer file(path.c_str(), CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
    if (file.isNIL()) return TQ_ERROR("Could not open file");
    CHeapBuffer text = CHeapBuffer::Create(file.countInBytes(), 0, ___ct, __LINE__);
    if (text.isNIL()) return TQ_ERROR("Could not open file");
    CByteString::Filter(text, file, "\t\n\r");
    auto parsed = parser.parse(text);
    const bool bFailed = parsed.isError();
    CError error = bFailed ? parsed.error() : CError();
    releaseOpenObjects();
    if (bFailed) return error;
    return m_result;
  }

 private:
  using Attributes = CAbstractTagSet::ValueAttributes;

  void clearState() {
    releaseOpenObjects();
    m_stackat = {};
    m_stackkv = {};
    m_uState = 0;
    m_szDepth = 0;
    m_pRoot = nullptr;
    m_result = T();
  }

  // Objects still open when a parse stops (malformed or suspended documents) are released.
  void releaseOpenObjects() {
    while (!m_stackts.empty()) {
      void* pObject = m_stackobj.back();
      m_stackobj.pop_back();
      m_stackts.back()->runDiscard(pObject);
      m_stackts.pop_back();
    }
    m_stackobj.clear();
  }

  CAbstractTagSet* find(const std::string& key) {
    auto it = m_mTagSets.find(key);
    return (it == m_mTagSets.end()) ? nullptr : it->second.get();
  }

  void open(CAbstractTagSet* pTagSet, const CParserXML::HandlerData& d) {
    void* pObject = pTagSet->runOpen(&d.mAttributes);
    m_stackts.push_back(pTagSet);
    m_stackobj.push_back(pObject);
    m_uState = 1;
  }

  void onStart(const CParserXML::HandlerData& d) {
    TQ_TRACE_MODULE("core_parser_object_loader");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CObjectLoader", "onStart");
    ++m_szDepth;
    const std::string name = d.pName;
    if (!m_stackts.empty()) {
      CAbstractTagSet* pOpen = m_stackts.back();
      if (!pOpen->accepts(name)) return;
      CAbstractTagSet* pTagSet = find(name);
      if (nullptr == pTagSet) pTagSet = find(join({pOpen->tagName(), name}, "/"));
      if (nullptr != pTagSet) {
        open(pTagSet, d);
        return;
      }
      Attributes copy;
      for (const auto& [k, v] : d.mAttributes) copy.emplace(k, v);
      m_stackkv.push(std::move(copy));
      m_stackat.push(name);
      m_uState = 2;
      return;
    }
    CAbstractTagSet* pTagSet = find(name);
    if (nullptr == pTagSet) return;
    open(pTagSet, d);
    m_pRoot = m_stackobj.back();
  }

  void onText(const CParserXML::HandlerData& d) {
    TQ_TRACE_MODULE("core_parser_object_load");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CObjectLoader", "onText");
    if (2 != m_uState) return;
    TQ_BUG_IF(m_stackts.empty(), "Impossible");
    TQ_BUG_IF(m_stackat.empty(), "Impossible");
    TQ_BUG_IF(m_stackkv.empty(), "Impossible");
    if (m_stackts.empty() || m_stackat.empty() || m_stackkv.empty()) return;
    const std::string value(CUnsafeBufferReader(d.bufData).unsafeCStringAt(0), d.bufData.countInBytes());
    m_stackts.back()->runValue(m_stackobj.back(), m_stackat.top(), &m_stackkv.top(), value);
  }

  void onEnd(const CParserXML::HandlerData& d) {
    TQ_TRACE_MODULE("core_parser_object_loader");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CObjectLoader", "onEnd");
    --m_szDepth;
    const std::string name = d.pName;
    if (2 == m_uState) {
      TQ_BUG_IF(m_stackts.empty(), "Impossible");
      TQ_BUG_IF(m_stackat.empty(), "Impossible");
      if (m_stackts.empty() || m_stackat.empty()) return;
      if (m_stackat.top() == name) {
        m_stackat.pop();
        m_stackkv.pop();
        m_uState = 0;
      }
    }
    if (m_stackts.empty() || m_stackts.back()->tagName() != name) return;
    void* pObject = m_stackobj.back();
    m_stackobj.pop_back();
    void* pParent = m_stackobj.empty() ? nullptr : m_stackobj.back();
    if (0 == m_szDepth) {
      void* pRoot = m_pRoot;
      TQ_BUG_IF(nullptr == pRoot, "Root is NULL");
      // The copy is only sound when the root's tag set made a T.
      const bool bSameType = m_stackts.back()->typeName() == GetTypeNameHelper<T>::GetTypeName();
      TQ_BUG_IF(!bSameType, "Root tag set does not make the loaded type");
      if (nullptr != pRoot && bSameType) m_result = *static_cast<const T*>(pRoot);
    }
    m_stackts.back()->runClose(pObject, pParent);
    m_stackts.pop_back();
    m_uState = 0;
  }

  std::unordered_map<std::string, std::unique_ptr<CAbstractTagSet>> m_mTagSets;
  std::vector<CAbstractTagSet*> m_stackts;
  std::vector<void*> m_stackobj;
  std::stack<std::string> m_stackat;
  std::stack<Attributes> m_stackkv;
  uint32_t m_uState = 0;
  uint64_t m_szDepth = 0;
  void* m_pRoot = nullptr;
  T m_result{};
};

}  // namespace tqcore
